// Makes corvane's data files: a brick wall texture ("bricks.ppm", 256 x 256,
// binary P6) and a UV sphere ("sphere.obj", positions, texture coordinates and
// normals, faces as v/vt/vn). The output is deterministic, so the pictures the
// tests compare never change from one build to the next.
//
// With --sphere it writes only a finer sphere of the same kind, slices x
// stacks faces, for the benchmarks and the tests of big meshes. With --torus
// it writes a torus (ring x tube quads, with normals) leaning off the axes and
// away from the origin: a model to study, that shows every turn. With
// --overlapping it writes triangles as large as the view over one another,
// whose cost is all pixels.
//
// usage: gen_corvane_data <output directory>
//        gen_corvane_data --sphere <slices> <stacks> <output file>
//        gen_corvane_data --torus <ring> <tube> <output file>
//        gen_corvane_data --overlapping <count> <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Small deterministic hash for the mortar and brick speckle.
std::uint32_t hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

bool writeBricks(const std::string& path) {
    // Power-of-two sides, so gluBuild2DMipmaps keeps the image unscaled.
    const int size = 256;
    const int brickW = 64, brickH = 32, mortar = 3;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        const int row = y / brickH;
        const int shift = (row % 2) ? brickW / 2 : 0;  // running bond
        for (int x = 0; x < size; ++x) {
            const int bx = (x + shift) % size;
            const int brick = (bx / brickW) + row * 7;
            const bool isMortar = (y % brickH) < mortar || (bx % brickW) < mortar;
            const int speckle = static_cast<int>(hash(x, y) % 24) - 12;
            int r, g, b;
            if (isMortar) {
                r = 200 + speckle; g = 196 + speckle; b = 184 + speckle;
            } else {
                // Each brick its own shade of red-brown.
                const int tone = static_cast<int>(hash(brick, row) % 50) - 25;
                r = 160 + tone + speckle; g = 62 + tone / 2 + speckle / 2; b = 40 + tone / 3 + speckle / 2;
            }
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
            p[0] = static_cast<unsigned char>(r);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(b);
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n# brick wall, running bond\n" << size << " " << size << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

bool writeSphere(const std::string& path, int slices, int stacks) {
    const double pi = std::numbers::pi;
    std::ofstream out(path);
    out << "# UV sphere of radius 1 centred at the origin, " << slices << " slices, " << stacks << " stacks\n";
    out << "g sphere\ns 1\n";
    // Rows of (slices + 1) vertices from the north pole (i = 0) to the south
    // pole; the seam column is doubled so that s runs from 0 to 1.
    char line[128];
    for (int i = 0; i <= stacks; ++i) {
        const double theta = pi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const double phi = 2 * pi * j / slices;
            const double x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = -std::sin(theta) * std::sin(phi);
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x, y, z);
            out << line;
            std::snprintf(line, sizeof line, "vt %.6f %.6f\n", static_cast<double>(j) / slices,
                          static_cast<double>(i) / stacks);
            out << line;
            std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", x, y, z);
            out << line;
        }
    }
    auto corner = [&](int i, int j) {
        const long long k = static_cast<long long>(i) * (slices + 1) + j + 1;
        return std::to_string(k) + "/" + std::to_string(k) + "/" + std::to_string(k);
    };
    // Counter-clockwise seen from outside; the pole rows are triangles.
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            out << "f";
            if (i == 0) {
                out << " " << corner(0, j) << " " << corner(1, j) << " " << corner(1, j + 1);
            } else if (i == stacks - 1) {
                out << " " << corner(i, j) << " " << corner(i + 1, j) << " " << corner(i, j + 1);
            } else {
                out << " " << corner(i, j) << " " << corner(i + 1, j) << " " << corner(i + 1, j + 1) << " "
                    << corner(i, j + 1);
            }
            out << "\n";
        }
    }
    return static_cast<bool>(out);
}

// A torus of radii 3 and 1 about (10, 5, -4), its axis tilted, with its
// normals: faces as v//vn, counter-clockwise seen from outside.
bool writeTorus(const std::string& path, int ring, int tube) {
    const double pi = std::numbers::pi;
    const double tilt = 0.5;  // radians about x
    const double ct = std::cos(tilt), st = std::sin(tilt);
    std::ofstream out(path);
    out << "# torus of radii 3 and 1 about (10, 5, -4), tilted, " << ring << " x " << tube << " quads\n";
    char line[128];
    for (int i = 0; i < ring; ++i) {
        const double u = 2 * pi * i / ring;
        for (int j = 0; j < tube; ++j) {
            const double v = 2 * pi * j / tube;
            const double nx = std::cos(v) * std::cos(u), ny = std::cos(v) * std::sin(u), nz = std::sin(v);
            const double x = 3 * std::cos(u) + nx, y = 3 * std::sin(u) + ny, z = nz;
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", 10 + x, 5 + y * ct - z * st, -4 + y * st + z * ct);
            out << line;
            std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", nx, ny * ct - nz * st, ny * st + nz * ct);
            out << line;
        }
    }
    for (int i = 0; i < ring; ++i)
        for (int j = 0; j < tube; ++j) {
            const int a = i * tube + j + 1, b = (i + 1) % ring * tube + j + 1;
            const int c = (i + 1) % ring * tube + (j + 1) % tube + 1, d = i * tube + (j + 1) % tube + 1;
            out << "f " << a << "//" << a << " " << b << "//" << b << " " << c << "//" << c << " " << d << "//" << d
                << "\n";
        }
    return static_cast<bool>(out);
}

// Triangles laid over one another, each about as large as the view, a
// little apart in depth and turned a little: a mesh whose cost is its pixels,
// every triangle drawn over the whole window. Faces as v//vn.
bool writeOverlapping(const std::string& path, int count) {
    std::ofstream out(path);
    out << "# " << count << " overlapping triangles, each about the size of the view\n";
    out << "vn 0 0 1\n";
    char line[128];
    for (int k = 0; k < count; ++k) {
        const double turn = 0.02 * (hash(static_cast<std::uint32_t>(k), 7) % 100) / 100.0;
        const double z = -static_cast<double>(k) / count;
        const double c = std::cos(turn), s = std::sin(turn);
        const double corners[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
        for (const auto& p : corners) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p[0] * c - p[1] * s, p[0] * s + p[1] * c, z);
            out << line;
        }
        out << "f " << 3 * k + 1 << "//1 " << 3 * k + 2 << "//1 " << 3 * k + 3 << "//1\n";
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--torus") {
        const int ring = std::atoi(argv[2]), tube = std::atoi(argv[3]);
        if (ring < 3 || tube < 3 || ring > 2000 || tube > 2000) {
            std::fprintf(stderr, "gen_corvane_data: ring and tube from 3, each up to 2000\n");
            return 2;
        }
        if (!writeTorus(argv[4], ring, tube)) {
            std::fprintf(stderr, "gen_corvane_data: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--overlapping") {
        const int count = std::atoi(argv[2]);
        if (count < 1) {
            std::fprintf(stderr, "gen_corvane_data: --overlapping needs a positive count\n");
            return 1;
        }
        if (!writeOverlapping(argv[3], count)) {
            std::fprintf(stderr, "gen_corvane_data: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--sphere") {
        const int slices = std::atoi(argv[2]), stacks = std::atoi(argv[3]);
        // The pole rows need two stacks; the corner numbers must stay ints.
        if (slices < 3 || stacks < 2 || slices > 20000 || stacks > 20000) {
            std::fprintf(stderr, "gen_corvane_data: slices from 3 and stacks from 2, each up to 20000\n");
            return 2;
        }
        if (!writeSphere(argv[4], slices, stacks)) {
            std::fprintf(stderr, "gen_corvane_data: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: gen_corvane_data <output directory>\n"
                     "       gen_corvane_data --sphere <slices> <stacks> <output file>\n"
                     "       gen_corvane_data --torus <ring> <tube> <output file>\n"
                     "       gen_corvane_data --overlapping <count> <output file>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    if (!writeBricks(dir + "/bricks.ppm")) {
        std::fprintf(stderr, "gen_corvane_data: cannot write %s/bricks.ppm\n", argv[1]);
        ok = false;
    }
    if (!writeSphere(dir + "/sphere.obj", 24, 12)) {
        std::fprintf(stderr, "gen_corvane_data: cannot write %s/sphere.obj\n", argv[1]);
        ok = false;
    }
    return ok ? 0 : 1;
}
