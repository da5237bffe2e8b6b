// Comparison gallery for corvane: for every scene and for the stage settings
// that matter, the hardware picture, the software picture and a difference
// image as PNG, and a markdown table of how many of the drawn (non-background)
// pixels agree. Shows at a glance what each software stage changes.
//
// Run it under a display, for example:
//   tools/with-xvfb.sh build/corvane/corvane_gallery [output folder]
// The folder defaults to ./corvane-gallery; the table is gallery.md in it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gallery_corvane.h"

namespace {

using namespace corvane_pictures;

struct Setting {
    const char* name;
    const char* title;
    std::vector<const char*> keys;  // pressed once, on the hardware path
};

const Setting kSettings[] = {
    {"off", "software, every stage off", {}},
    {"ctr", "stages C T R", {"2", "3", "4"}},
    {"lctr_lit", "stages L C T R, lighting on", {"l", "1", "2", "3", "4"}},
    // Mixed frames: lit polygons go to the hardware at eye space, the unlit
    // background (and scene 2's polygon) through the software stages.
    {"ctr_lit", "stages C T R, lighting on (lit polygons drawn by the hardware)", {"l", "2", "3", "4"}},
    {"ctr_depth", "stages C T R, depth test", {"d", "2", "3", "4"}},
    // The turned quad cuts through the polygon: the software's depth test
    // meets the depth the hardware left.
    {"ctr_lit_depth_turned",
     "stages C T R, lighting and depth test, turned 25° about y",
     {"l", "d", "braceright", "braceright", "braceright", "braceright", "braceright", "2", "3", "4"}},
    // Rasterization by the hardware, with faces clipped away wholly.
    {"ct_moved_left",
     "stages C T, moved left 7 steps (partly out of view)",
     {"Left", "Left", "Left", "Left", "Left", "Left", "Left", "2", "3"}},
    {"ctr_textured_affine",
     "C T R, textured, perspective camera, affine texturing",
     {"t", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "2", "3", "4"}},
    {"ctr_textured_perspective",
     "C T R, textured, perspective camera, perspective texturing",
     {"t", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "i", "2", "3",
      "4"}},
};

const char* const kScenes[] = {"F1", "F2", "F3", "F4"};
const char* const kSceneTitles[] = {"quad", "quad and polygon", "polygon", "sphere mesh"};

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "corvane-gallery";
    std::filesystem::create_directories(out);
    std::ofstream table(out / "gallery.md");
    table << "# corvane: hardware against software\n\n"
          << "Share of drawn (non-background) pixels whose colour agrees within " << kTolerance
          << " of 255 per channel. Each cell links the hardware, software and difference pictures.\n"
          << "Made by tools/gallery_corvane.sh.\n\n"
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
            std::snprintf(share, sizeof share, "%.1f %%", 100.0 * a.share());
            table << " " << share << " ([hw](" << base << "_hw.png) [sw](" << base << "_sw.png) [diff](" << base
                  << "_diff.png)) |";
            std::printf("%-26s scene %d: %6ld of %6ld drawn pixels agree\n", setting.name, i + 1, a.agreed, a.drawn);
        }
        table << "\n";
    }
    std::printf("gallery written to %s\n", (out / "gallery.md").c_str());
    return 0;
}
