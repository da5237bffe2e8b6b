// Comparison gallery for corvane: for every scene and for the stage settings
// that matter, the hardware picture, the software picture and a difference
// image as PNG, and a markdown table of how many of the drawn (non-background)
// pixels agree. Shows at a glance what each software stage changes.
//
// Run it under a display, for example:
//   tools/with-xvfb.sh build/corvane/corvane_gallery [output folder]
// The folder defaults to ./corvane-gallery; the table is gallery.md in it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using e2e::Picture;
using e2e::Rgb;

const Rgb kHardwareBackground{51, 51, 51};
const Rgb kSoftwareBackground{51, 51, 102};
const Rgb kClear{0, 0, 0};
const int kProbeX = 405, kProbeY = 106;  // background in every scene at the start position
const int kTolerance = 4;                // per channel, out of 255

struct Setting {
    const char* name;
    const char* title;
    std::vector<const char*> keys;  // pressed once, on the hardware path
};

const Setting kSettings[] = {
    {"off", "software, every stage off", {}},
    {"ctr", "stages C T R", {"2", "3", "4"}},
    {"lctr_lit", "stages L C T R, lighting on", {"l", "1", "2", "3", "4"}},
    {"ctr_textured_affine", "C T R, textured, perspective camera, affine texturing",
     {"t", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "2", "3", "4"}},
    {"ctr_textured_perspective", "C T R, textured, perspective camera, perspective texturing",
     {"t", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "i", "2", "3",
      "4"}},
};

const char* const kScenes[] = {"F1", "F2", "F3", "F4"};
const char* const kSceneTitles[] = {"quad", "quad and polygon", "polygon", "sphere mesh"};

int channelDelta(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

struct Agreement {
    long drawn = 0;   // pixels that are not background in either picture
    long agreed = 0;  // of those, within the tolerance
    Picture diff;
};

// The software background is bluish by design; it counts as background.
Agreement compare(const Picture& hardware, const Picture& software) {
    Agreement a;
    a.diff = Picture(hardware.width, hardware.height);
    for (int y = 0; y < hardware.height; ++y) {
        for (int x = 0; x < hardware.width; ++x) {
            Rgb h = hardware.at(x, y), s = software.at(x, y);
            if (s == kSoftwareBackground) s = kHardwareBackground;
            const bool background = (h == kHardwareBackground || h == kClear) && h == s;
            const int d = channelDelta(h, s);
            if (!background) {
                ++a.drawn;
                a.agreed += d <= kTolerance;
            }
            // Differences amplified four times; agreement stays dark.
            a.diff.set(x, y, {std::abs(h.r - s.r) * 4, std::abs(h.g - s.g) * 4, std::abs(h.b - s.b) * 4});
        }
    }
    return a;
}

class Program {
public:
    Program() : app_(e2e::builtPath("corvane/corvane"), {}, e2e::builtPath("corvane")) {
        id_ = app_.window("Sorvex", 0, 0);
    }
    bool ok() const { return !id_.empty(); }
    void key(const char* k) { app_.key(id_, k); }
    Picture frame(Rgb background) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        app_.captureUntil(id_, [&](const Picture& p) { return p.at(kProbeX, kProbeY) == background; }, 10);
        return app_.captureStable(id_);
    }

private:
    e2e::App app_;
    std::string id_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "corvane-gallery";
    std::filesystem::create_directories(out);
    std::ofstream table(out / "gallery.md");
    table << "# corvane: hardware against software\n\n"
          << "Share of drawn (non-background) pixels whose colour agrees within " << kTolerance
          << " of 255 per channel. Each cell links the hardware, software and difference pictures.\n\n"
          << "| setting |";
    for (const char* s : kSceneTitles) table << " " << s << " |";
    table << "\n|---|---|---|---|---|\n";

    for (const Setting& setting : kSettings) {
        Program program;  // each setting starts from the program's start state
        if (!program.ok()) {
            std::fprintf(stderr, "gallery: no corvane window\n");
            return 1;
        }
        for (const char* k : setting.keys) program.key(k);
        table << "| " << setting.title << " |";
        for (int i = 0; i < 4; ++i) {
            program.key(kScenes[i]);
            Picture hardware = program.frame(kHardwareBackground);
            program.key("space");
            Picture software = program.frame(kSoftwareBackground);
            program.key("space");
            Agreement a = compare(hardware, software);
            const std::string base = std::string("corvane_scene") + std::to_string(i + 1) + "_" + setting.name;
            e2e::savePng(hardware, (out / (base + "_hw.png")).string());
            e2e::savePng(software, (out / (base + "_sw.png")).string());
            e2e::savePng(a.diff, (out / (base + "_diff.png")).string());
            char share[32];
            std::snprintf(share, sizeof share, "%.1f %%", a.drawn ? 100.0 * a.agreed / a.drawn : 100.0);
            table << " " << share << " ([hw](" << base << "_hw.png) [sw](" << base << "_sw.png) [diff](" << base
                  << "_diff.png)) |";
            std::printf("%-26s scene %d: %6ld of %6ld drawn pixels agree\n", setting.name, i + 1, a.agreed, a.drawn);
        }
        table << "\n";
    }
    std::printf("gallery written to %s\n", (out / "gallery.md").c_str());
    return 0;
}
