// Writes kelvara's sample images (binary PPM) into the directory given as the
// only argument. Each picture shows at a glance whether it is upright, mirrored
// or turned, so the viewer's transforms can be judged on them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    unsigned char r, g, b;
};
static_assert(sizeof(Rgb) == 3, "pixels are written as packed RGB");

struct Picture {
    int width;
    int height;
    std::vector<Rgb> pixels;  // top row first

    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Rgb{0, 0, 0}) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

unsigned char channel(double v) {
    if (v < 0.0) v = 0.0;
    if (v > 1.0) v = 1.0;
    return static_cast<unsigned char>(std::lround(v * 255.0));
}

// A solid arrow in the top-left quarter pointing up: shows which way is up
// and which side is left.
void drawArrow(Picture& p, Rgb colour) {
    const int size = std::min(p.width, p.height) / 3;
    const int cx = size / 2 + 4;
    for (int y = 0; y < size; ++y) {
        const int half = y < size / 2 ? y / 2 : size / 8;
        for (int x = cx - half; x <= cx + half; ++x) p.at(x, y + 4) = colour;
    }
    // A bar to the right of the shaft breaks the mirror symmetry.
    for (int y = size * 3 / 4; y < size * 3 / 4 + size / 8; ++y)
        for (int x = cx; x < cx + size / 2; ++x) p.at(x, y + 4) = colour;
}

Picture sunset() {
    Picture p(192, 128);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double t = static_cast<double>(y) / (p.height - 1);
            Rgb c{channel(0.2 + 0.8 * t), channel(0.3 + 0.4 * t), channel(0.7 - 0.5 * t)};
            const double dx = x - 130.0, dy = y - 80.0;
            if (dx * dx + dy * dy < 22.0 * 22.0) c = Rgb{255, 220, 60};
            if (y > 96) c = Rgb{channel(0.1), channel(0.25 + 0.1 * std::sin(x * 0.2)), channel(0.4)};
            p.at(x, y) = c;
        }
    }
    drawArrow(p, Rgb{255, 255, 255});
    return p;
}

Picture checker() {
    Picture p(128, 128);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            p.at(x, y) = dark ? Rgb{30, 60, 160} : Rgb{230, 230, 230};
        }
    drawArrow(p, Rgb{220, 40, 40});
    return p;
}

Picture rings() {
    Picture p(128, 128);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = std::hypot(x - 63.5, y - 63.5);
            const double a = std::atan2(y - 63.5, x - 63.5);
            p.at(x, y) = Rgb{channel(0.5 + 0.5 * std::cos(d * 0.3)), channel(0.5 + 0.5 * std::cos(a * 3.0)),
                             channel(0.5 + 0.5 * std::sin(d * 0.15))};
        }
    drawArrow(p, Rgb{0, 0, 0});
    return p;
}

// Width not a multiple of four: its rows are not word aligned.
Picture stripes() {
    Picture p(99, 61);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = (x / 3) % 2 == 0 ? Rgb{40, 170, 90} : Rgb{250, 200, 40};
    drawArrow(p, Rgb{20, 20, 20});
    return p;
}

bool write(const std::string& path, const Picture& p) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::printf("Unable to write %s!\n", path.c_str());
        return false;
    }
    std::fprintf(file, "P6\n# kelvara sample\n%d %d\n255\n", p.width, p.height);
    const bool ok = std::fwrite(p.pixels.data(), 3, p.pixels.size(), file) == p.pixels.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: gen_sample_images <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = write(dir + "/sunset.ppm", sunset());
    ok = write(dir + "/checker.ppm", checker()) && ok;
    ok = write(dir + "/rings.ppm", rings()) && ok;
    ok = write(dir + "/stripes.ppm", stripes()) && ok;
    return ok ? 0 : 1;
}
