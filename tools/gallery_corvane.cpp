// Comparison gallery for corvane: for every scene and for the stage settings
// that matter, the hardware picture, the software picture and a difference
// image as PNG, and a markdown table of how many of the drawn (non-background)
// pixels agree. Shows at a glance what each software stage changes.
//
// A second table holds the same settings, and a few more (filters, geometry
// across the near plane, a quad cut by the window's edge), under OpenGL's
// rules (--gl-rules, key g), with two shares per cell: within the view's
// 4/255 and within 1/255.
//
// Run it under a display, for example:
//   tools/with-xvfb.sh build/corvane/corvane_gallery [output folder [designed|opengl]]
// The folder defaults to ./corvane-gallery; the tables are gallery.md
// (designed rules) and gallery_gl.md (OpenGL's rules) in it. The last
// argument makes only one of them.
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

// Only under OpenGL's rules, where the software follows the bound filters and
// cuts near and far: each must agree as closely as the settings above.
const Setting kOpenGLOnlySettings[] = {
    {"ctr_textured_bilinear",
     "C T R, textured, perspective camera, bilinear magnification (b)",
     {"t", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "b", "2", "3",
      "4"}},
    {"ctr_textured_mipmapped",
     "C T R, textured, perspective camera, mipmapped minification (m)",
     {"t", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "m", "2", "3",
      "4"}},
    {"ctr_moved_left", "stages C T R, moved left 7 steps (cut by the window's edge)",
     {"Left", "Left", "Left", "Left", "Left", "Left", "Left", "2", "3", "4"}},
    // Ten steps towards the camera put the sphere and the turned quad across
    // the near plane.
    {"lctr_lit_depth_near",
     "stages L C T R, lighting, depth test, perspective camera, across the near plane",
     {"l", "d", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "Next",
      "Next", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "1", "2", "3", "4"}},
};

const char* const kScenes[] = {"F1", "F2", "F3", "F4"};
const char* const kSceneTitles[] = {"quad", "quad and polygon", "polygon", "sphere mesh"};

// The cell's pictures and its share within `tolerance` (and within 1/255 as
// well when `alsoWithinOne`), written under `base`.
std::string cell(const std::filesystem::path& out, const std::string& base, const Picture& hardware,
                 const Picture& software, bool alsoWithinOne, const char* settingName, int scene) {
    Agreement a = compare(hardware, software);
    e2e::savePng(hardware, (out / (base + "_hw.png")).string());
    e2e::savePng(software, (out / (base + "_sw.png")).string());
    e2e::savePng(a.diff, (out / (base + "_diff.png")).string());
    char share[64];
    std::snprintf(share, sizeof share, "%.1f %%", 100.0 * a.share());
    std::string text = share;
    std::printf("%-26s scene %d: %6ld of %6ld drawn pixels agree", settingName, scene, a.agreed, a.drawn);
    if (alsoWithinOne) {
        const Agreement one = compare(hardware, software, 1);
        std::snprintf(share, sizeof share, " / %.1f %%", 100.0 * one.share());
        text += share;
        std::printf(" (%6ld within 1/255)", one.agreed);
    }
    std::printf("\n");
    return " " + text + " ([hw](" + base + "_hw.png) [sw](" + base + "_sw.png) [diff](" + base + "_diff.png)) |";
}

// One table: every setting from the program's start state (with `args`), each
// scene's hardware and software pictures. False when no window opened.
bool writeTable(const std::filesystem::path& out, std::ofstream& table, const std::vector<const Setting*>& settings,
                const std::vector<std::string>& args, const char* suffix, bool alsoWithinOne) {
    table << "| setting |";
    for (const char* s : kSceneTitles) table << " " << s << " |";
    table << "\n|---|---|---|---|---|\n";
    for (const Setting* setting : settings) {
        Program program(args);  // each setting starts from the program's start state
        if (!program.ok()) {
            std::fprintf(stderr, "gallery: no corvane window\n");
            return false;
        }
        for (const char* k : setting->keys) program.key(k);
        table << "| " << setting->title << " |";
        for (int i = 0; i < 4; ++i) {
            program.key(kScenes[i]);
            Picture hardware = program.frame(kHardwareBackground);
            program.key("space");
            Picture software = program.frame(kSoftwareBackground);
            program.key("space");
            const std::string base =
                std::string("corvane_scene") + std::to_string(i + 1) + "_" + setting->name + suffix;
            table << cell(out, base, hardware, software, alsoWithinOne, setting->name, i + 1);
        }
        table << "\n";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "corvane-gallery";
    const std::string only = argc > 2 ? argv[2] : "";
    if (!only.empty() && only != "designed" && only != "opengl") {
        std::fprintf(stderr, "usage: corvane_gallery [output folder [designed|opengl]]\n");
        return 2;
    }
    std::filesystem::create_directories(out);

    if (only != "opengl") {
        std::ofstream table(out / "gallery.md");
        table << "# corvane: hardware against software\n\n"
              << "Share of drawn (non-background) pixels whose colour agrees within " << kTolerance
              << " of 255 per channel. Each cell links the hardware, software and difference pictures.\n"
              << "Made by tools/gallery_corvane.sh.\n\n";
        std::vector<const Setting*> settings;
        for (const Setting& s : kSettings) settings.push_back(&s);
        if (!writeTable(out, table, settings, {}, "", false)) return 1;
        std::printf("gallery written to %s\n", (out / "gallery.md").c_str());
    }
    if (only != "designed") {
        std::ofstream table(out / "gallery_gl.md");
        table << "# corvane under OpenGL's rules: hardware against software\n\n"
              << "The software started with --gl-rules (key g). Each cell: the share of drawn (non-background) "
              << "pixels whose colour agrees within " << kTolerance
              << " of 255 per channel, then within 1 of 255; and the hardware, software and difference pictures.\n"
              << "Made by tools/gallery_corvane.sh.\n\n";
        std::vector<const Setting*> settings;
        for (const Setting& s : kSettings) settings.push_back(&s);
        for (const Setting& s : kOpenGLOnlySettings) settings.push_back(&s);
        if (!writeTable(out, table, settings, {"--gl-rules"}, "_gl", true)) return 1;
        std::printf("gallery written to %s\n", (out / "gallery_gl.md").c_str());
    }
    return 0;
}
