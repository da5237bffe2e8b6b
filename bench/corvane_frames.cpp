// Frame benchmark for corvane: every scene drawn repeatedly at 512 x 512, with
// software rendering off and with the software pipeline on, in one run.
// Prints milliseconds per frame for both and their ratio as a markdown table,
// and for a mixed setting its software frame against the same scene drawn
// with every stage on; then scene 4 with finer spheres in place of sphere.obj: 32,768 faces (made
// by the generator into a temporary folder) and the 100,000 faces of the
// build's sphere_100k.obj, with the software's cost per face. Last, the
// software frame under OpenGL's rules (key g) against the same frame under
// the designed rules, at the small scenes and the 100,000-face sphere.
//
// Needs a display; run it as
//   tools/with-xvfb.sh build/corvane/corvane_frame_bench [seconds per cell [settings filter]]
// where the filter, when given, keeps the rows whose settings name contains
// it (for example "mixed", or "OpenGL" for the rows under OpenGL's rules).
#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Corvane.h"

namespace {

struct Options {
    const char* name;
    bool lit;
    bool textured;  // also the depth test, a perspective camera and perspective-correct texturing
    bool depth;
    // The software stages on, in the order L, C, T, R; a stage that is off
    // hands its polygons to the hardware at that point.
    bool stages[4];
};

// Plain scenes; the heaviest settings; lit and depth-tested frames drawn by
// all four stages, and the same frames mixing the two paths: one stage off,
// so the hardware draws the lit polygons from that stage on (the software
// still draws the background, and with stage L off scene 2's unlit polygon,
// reading the hardware's depth back before it).
const Options kOptions[] = {{"plain", false, false, false, {true, true, true, true}},
                            {"lit, textured, depth, perspective", true, true, true, {true, true, true, true}},
                            {"lit, depth, all stages", true, false, true, {true, true, true, true}},
                            {"lit, depth, stage L off (mixed)", true, false, true, {false, true, true, true}},
                            {"lit, depth, stage C off (mixed)", true, false, true, {true, false, true, true}},
                            {"lit, depth, stage T off (mixed)", true, false, true, {true, true, false, true}},
                            {"lit, depth, stage R off (mixed)", true, false, true, {true, true, true, false}}};

void apply(const Options& o, bool software) {
    lighting = o.lit;
    texturing = o.textured;
    depthTest = o.depth;
    perspective = o.textured;
    theSorvex.rasterOptions.perspectiveTexturing = o.textured;
    theSorvex.softwareRendering = software;
    theSorvex.lightingStageOn = software && o.stages[0];
    theSorvex.clippingStageOn = software && o.stages[1];
    theSorvex.triangulationStageOn = software && o.stages[2];
    theSorvex.rasterizationStageOn = software && o.stages[3];
}

// A row is measured when its settings name contains the filter (all rows
// without one).
bool selectedName(const std::string& name, const char* filter) {
    return !filter || name.find(filter) != std::string::npos;
}
bool selected(const Options& o, const char* filter) { return selectedName(o.name, filter); }

void drawFrame() {
    display();
    glFinish();  // time the whole frame, not just its submission
}

// Mean time per frame of one run of at least `seconds` and three frames,
// after warming caches, texture copy and frame buffer.
double run(double seconds) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i) drawFrame();
    const auto start = Clock::now();
    int frames = 0;
    double elapsed = 0;
    do {
        drawFrame();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds || frames < 3);
    return elapsed * 1000.0 / frames;
}

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Median over five runs of the mean time per frame of each run.
double measure(double seconds) {
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) runs.push_back(run(seconds / 5));
    return median(runs);
}

// A setting's hardware and software frames, median over five runs of each,
// the runs taking turns: on a machine shared with other work a slow spell
// then falls on every column rather than on one, and their ratios hold.
// With againstAllStages a mixed setting (a stage off) is also measured with
// every stage on, the all-software frame it is held against at the small
// scenes.
struct Times {
    double hardware, software;
    double allStages = 0;  // 0: not measured
    double oneThread = 0;  // the software frame on one thread; 0: not measured
};
bool mixed(const Options& o) { return !(o.stages[0] && o.stages[1] && o.stages[2] && o.stages[3]); }
Times measureSetting(const Options& o, double seconds, bool againstAllStages, bool oneThread = false) {
    Options allStages = o;
    std::fill(std::begin(allStages.stages), std::end(allStages.stages), true);
    std::vector<double> hardware, software, all, single;
    const int threads = theSorvex.threads;
    oneThread = oneThread && threads > 1;
    for (int r = 0; r < 5; ++r) {
        apply(o, false);
        hardware.push_back(run(seconds / 5));
        apply(o, true);
        software.push_back(run(seconds / 5));
        if (againstAllStages && mixed(o)) {
            apply(allStages, true);
            all.push_back(run(seconds / 5));
        }
        if (oneThread) {
            apply(o, true);
            theSorvex.threads = 1;
            single.push_back(run(seconds / 5));
            theSorvex.threads = threads;
        }
    }
    return {median(hardware), median(software), all.empty() ? 0 : median(all), single.empty() ? 0 : median(single)};
}

// The software frame of a setting under the designed rules and under
// OpenGL's, median over five runs of each, the runs taking turns.
struct RulesTimes {
    double designed, openGL;
};
RulesTimes measureRules(const Options& o, double seconds) {
    std::vector<double> designed, openGL;
    apply(o, true);
    for (int r = 0; r < 5; ++r) {
        theSorvex.rules.openGL = false;
        designed.push_back(run(seconds / 5));
        theSorvex.rules.openGL = true;
        openGL.push_back(run(seconds / 5));
    }
    theSorvex.rules.openGL = false;
    return {median(designed), median(openGL)};
}

// The settings measured under both rule sets: the plain scenes, the
// heaviest, and lit and depth-tested frames through all four stages.
const Options* const kRulesOptions[] = {&kOptions[0], &kOptions[1], &kOptions[2]};
std::string rulesName(const Options& o) { return std::string(o.name) + ", OpenGL's rules"; }
std::string rulesRow(const char* scene, const Options& o, const RulesTimes& t) {
    char row[256];
    std::snprintf(row, sizeof row, "| %s | %s | %.3f | %.3f | %.2f |\n", scene, o.name, t.designed, t.openGL,
                  t.openGL / t.designed);
    return row;
}

// The comparison view (key c) against the hardware's frame of the same lit
// scene, median over five runs of each, taking turns.
std::string compareRow(const char* scene, double seconds) {
    std::vector<double> hardware, view;
    for (int r = 0; r < 5; ++r) {
        apply(kOptions[0], false);
        lighting = true;
        hardware.push_back(run(seconds / 5));
        apply(kOptions[0], true);
        lighting = compareView = true;
        view.push_back(run(seconds / 5));
        compareView = false;
    }
    char row[256];
    std::snprintf(row, sizeof row, "| %s | lit, stages L C T R, key c | %.2f | %.2f | %.2f |\n", scene,
                  median(hardware), median(view), median(view) / median(hardware));
    return row;
}

bool shown = false;
void firstDisplay() {
    display();
    shown = true;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const char* filter = argc > 2 ? argv[2] : nullptr;
    // Scene 4 prints its count every frame: keep the real standard output for
    // the table and send the program's own lines nowhere.
    std::FILE* report = fdopen(dup(1), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout)) return 1;
    if (chdir(CORVANE_DATA_DIR) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", CORVANE_DATA_DIR);
        return 1;
    }

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(512, 512);
    glutCreateWindow("Sorvex");
    glutDisplayFunc(firstDisplay);
    init();
    while (!shown) glutMainLoopEvent();  // the window is mapped and drawn once

    std::fprintf(report,
                 "corvane frame times at %d x %d (median of 5 runs, %.1f s per cell), the software on %d thread%s "
                 "(CORVANE_THREADS)\n\n",
                 glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT), seconds, theSorvex.threads,
                 theSorvex.threads == 1 ? "" : "s");
    std::fprintf(report,
                 "| scene | settings | hardware ms/frame | software ms/frame | software / hardware | "
                 "software / all stages |\n");
    std::fprintf(report, "|---|---|---:|---:|---:|---:|\n");
    const char* sceneNames[] = {"", "1 quad", "2 quad + polygon", "3 polygon", "4 sphere mesh"};
    for (const Options& o : kOptions) {
        if (!selected(o, filter)) continue;
        for (int scene = 1; scene <= 4; ++scene) {
            sceneMode = scene;
            const Times t = measureSetting(o, seconds, true);
            char againstAll[16] = "-";  // a setting with every stage on is its own reference
            if (t.allStages > 0) std::snprintf(againstAll, sizeof againstAll, "%.2f", t.software / t.allStages);
            std::fprintf(report, "| %s | %s | %.3f | %.3f | %.2f | %s |\n", sceneNames[scene], o.name, t.hardware,
                         t.software, t.software / t.hardware, againstAll);
            std::fflush(report);
        }
    }

    // The comparison view (key c) on the lit default sphere through every
    // stage: the frame drawn by both paths, read back twice and compared.
    {
        sceneMode = 4;
        apply(kOptions[0], true);
        lighting = compareView = true;
        const double view = measure(seconds);
        compareView = false;
        std::fprintf(report, "\n| scene | settings | comparison view ms/frame |\n|---|---|---:|\n");
        std::fprintf(report, "| 4 sphere mesh | lit, stages L C T R, key c | %.3f |\n", view);
        std::fflush(report);
    }

    namespace fs = std::filesystem;
    const fs::path temp = fs::temp_directory_path() / ("corvane_frames_" + std::to_string(getpid()));
    fs::create_directories(temp);
    const std::string sphere32k = (temp / "sphere_32k.obj").string();
    const std::string generate = std::string(GEN_CORVANE_DATA) + " --sphere 256 128 " + sphere32k;
    if (std::system(generate.c_str()) != 0) {
        std::fprintf(stderr, "cannot run %s\n", generate.c_str());
        return 1;
    }
    struct BigMesh {
        std::string path;
        const char* name;
        bool mixedRows;
    };
    const std::string sphere1m = (temp / "sphere_1m.obj").string();
    const std::string generate1m = std::string(GEN_CORVANE_DATA) + " --sphere 1600 625 " + sphere1m;
    if (std::system(generate1m.c_str()) != 0) {
        std::fprintf(stderr, "cannot run %s\n", generate1m.c_str());
        return 1;
    }
    // The million faces only in the all-software rows: each frame takes a
    // good part of a second on either path.
    const BigMesh bigMeshes[] = {{sphere32k, "4 sphere of 32,768 faces", true},
                                 {"sphere_100k.obj", "4 sphere of 100,000 faces", true},
                                 {sphere1m, "4 sphere of 1,000,000 faces", false}};
    std::fprintf(report,
                 "\n| scene | settings | hardware ms/frame | software ms/frame | software / hardware | "
                 "software us/face | software on 1 thread ms/frame | 1 thread / hardware |\n");
    std::fprintf(report, "|---|---|---:|---:|---:|---:|---:|---:|\n");
    sceneMode = 4;
    Mesh* ownMesh = mesh;
    std::string bigRulesRows;  // printed with the small scenes' under both rule sets
    std::string bigViewRow;    // the comparison view on the 100,000 faces
    for (const BigMesh& big : bigMeshes) {
        Mesh bigMesh;
        if (const MeshFileResult read = bigMesh.readFile(big.path.c_str()); !read.ok) {
            std::fprintf(stderr, "%s\n", read.message.c_str());
            fs::remove_all(temp);
            return 1;
        }
        mesh = &bigMesh;
        for (const Options& o : kOptions) {
            if (!selected(o, filter) || (mixed(o) && !big.mixedRows)) continue;
            const Times t = measureSetting(o, seconds, false, !mixed(o));
            char single[64] = "- | -";  // the mixed rows: one thread's frame not measured
            if (t.oneThread > 0)
                std::snprintf(single, sizeof single, "%.2f | %.2f", t.oneThread, t.oneThread / t.hardware);
            std::fprintf(report, "| %s | %s | %.2f | %.2f | %.2f | %.3f | %s |\n", big.name, o.name, t.hardware,
                         t.software, t.software / t.hardware,
                         t.software * 1000.0 / static_cast<double>(bigMesh.faces.size()), single);
            std::fflush(report);
        }
        if (big.path == "sphere_100k.obj" && selectedName("comparison view", filter))
            bigViewRow = compareRow(big.name, seconds);
        if (big.path == "sphere_100k.obj" && selectedName(rulesName(kOptions[2]), filter))
            bigRulesRows += rulesRow(big.name, kOptions[2], measureRules(kOptions[2], seconds));
        mesh = ownMesh;
    }
    fs::remove_all(temp);
    if (!bigViewRow.empty()) {
        std::fprintf(report, "\n| scene | settings | hardware ms/frame | comparison view ms/frame | view / hardware |\n");
        std::fprintf(report, "|---|---|---:|---:|---:|\n%s", bigViewRow.c_str());
    }

    // OpenGL's rules (key g) against the designed ones, the software frame
    // alone: the cost of following the hardware.
    std::fprintf(report,
                 "\n| scene | settings | designed rules ms/frame | OpenGL's rules ms/frame | OpenGL's / designed |\n");
    std::fprintf(report, "|---|---|---:|---:|---:|\n");
    for (const Options* o : kRulesOptions) {
        if (!selectedName(rulesName(*o), filter)) continue;
        for (int scene = 1; scene <= 4; ++scene) {
            sceneMode = scene;
            std::fputs(rulesRow(sceneNames[scene], *o, measureRules(*o, seconds)).c_str(), report);
            std::fflush(report);
        }
    }
    std::fputs(bigRulesRows.c_str(), report);
    return 0;
}
