// corvane end to end under OpenGL's rules (key g, --gl-rules): the line the
// key prints, the designed rules' picture after g twice, and the software
// against the hardware within 1/255 where the software follows OpenGL.
//
// The stage settings that leave rasterization to the hardware hold the
// software's lighting, clipping and cutting of quads to the hardware's own on
// their own; with all four stages the whole pipeline is held to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e_corvane.h"

namespace {

using corvane_pictures::Program;
using e2e::Picture;

// g prints one line naming the rules now in force, and only that line: the
// status line stays as it is. --gl-rules starts under OpenGL's, so the first
// g goes back to the designed rules.
TEST(CorvaneGLRules, GPrintsTheRulesLineOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"designed_at_start", {}, "Software rules: OpenGL", "Software rules: as designed"},
        {"gl_rules_option", {"--gl-rules"}, "Software rules: as designed", "Software rules: OpenGL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(c.args);
        ASSERT_TRUE(program.ok());
        program.key("space");
        ASSERT_TRUE(program.app().waitOut("Software rendering:"));
        program.key("g");
        ASSERT_TRUE(program.app().waitOut("Software rules: "));
        program.key("g");
        ASSERT_TRUE(program.app().waitOut("Software rules: ", 2));
        program.frame(corvane_pictures::kSoftwareBackground);
        const std::string out = program.app().out();
        EXPECT_EQ(e2e::occurrences(out, "Software rendering:"), 1) << out;
        EXPECT_NE(out.find(std::string(c.first) + "\n"), std::string::npos) << out;
        EXPECT_EQ(e2e::lastLine(out, "Software rules: "), c.second) << out;
        EXPECT_EQ(e2e::occurrences(out, "Software rules: "), 2) << out;
        corvane_e2e::expectNoFaults(program.app());
    }
}

// g in the comparison view: its line, and a comparison frame after it (and
// after the scene keys pressed under OpenGL's rules), without a GL error.
TEST(CorvaneGLRules, GWorksInTheComparisonView) {
    Program program;
    ASSERT_TRUE(program.ok());
    for (const char* k : {"F4", "l", "space", "1", "2", "3", "4", "c"}) program.key(k);
    ASSERT_TRUE(program.app().waitOut("Agreement: "));
    for (const char* k : {"g", "F2", "t", "F1", "g"}) {
        SCOPED_TRACE(k);
        const int before = e2e::occurrences(program.app().out(), "Agreement: ");
        program.key(k);
        EXPECT_TRUE(program.app().waitOut("Agreement: ", before + 1));
    }
    const std::string out = program.app().out();
    EXPECT_NE(out.find("Software rules: OpenGL\n"), std::string::npos) << out;
    EXPECT_EQ(e2e::lastLine(out, "Software rules: "), "Software rules: as designed");
    corvane_e2e::expectNoFaults(program.app());
    EXPECT_TRUE(program.app().running());
}

// g and g again: every software picture as before, pixel for pixel, also in
// frames that mix the paths and in the comparison view.
TEST(CorvaneGLRules, GTwiceGivesBackTheDesignedPicture) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;  // pressed on the hardware path, then space
    };
    const Case cases[] = {
        {"lit_sphere_all_stages", {"F4", "l", "1", "2", "3", "4"}},
        {"mixed_lit_quad_polygon_depth", {"F2", "l", "d", "braceright", "braceright", "2", "3", "4"}},
        {"textured_perspective_quad", {"t", "p", "braceright", "braceright", "braceright", "2", "3", "4"}},
        {"quad_cut_by_the_window_edge", {"Left", "Left", "Left", "Left", "Left", "Left", "Left", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        ASSERT_TRUE(program.ok());
        for (const char* k : c.keys) program.key(k);
        program.key("space");
        const Picture before = program.frame(corvane_pictures::kSoftwareBackground);
        program.key("g");
        program.frame(corvane_pictures::kSoftwareBackground);
        program.key("g");
        const Picture after = program.frame(corvane_pictures::kSoftwareBackground);
        const e2e::Comparison same =
            e2e::comparePictures(after, before, 0, std::string("corvane_gl_rules_gg_") + c.name);
        EXPECT_TRUE(same.ok) << same.message;
        corvane_e2e::expectNoFaults(program.app());
    }
}

struct CloseCase {
    const char* name;
    std::vector<const char*> keys;  // pressed on the hardware path, started with --gl-rules
    // Held within 1/255 too; not where the hardware is handed triangles in
    // window space, whose colours it then interpolates without w.
    bool withinOne = true;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// The hardware picture against the software's, held to 99.9 % within the
// comparison view's 4/255 and (withinOne) within 1/255.
void expectCloseToTheHardware(const CloseCase& c) {
    Program program({"--gl-rules"});
    ASSERT_TRUE(program.ok());
    for (const char* k : c.keys) program.key(k);
    const Picture hardware = program.frame(corvane_pictures::kHardwareBackground);
    program.key("space");
    const Picture software = program.frame(corvane_pictures::kSoftwareBackground);
    ASSERT_EQ(software.at(corvane_pictures::kProbeX, corvane_pictures::kProbeY),
              corvane_pictures::kSoftwareBackground);
    for (int tolerance : {corvane_pictures::kTolerance, 1}) {
        if (tolerance == 1 && !c.withinOne) continue;
        const corvane_pictures::Agreement a = corvane_pictures::compare(hardware, software, tolerance);
        std::printf("%s within %d/255: %ld of %ld drawn pixels (%.2f %%)\n", c.name, tolerance, a.agreed, a.drawn,
                    100 * a.share());
        ASSERT_GT(a.drawn, 10000) << "the scene was not drawn";
        corvane_e2e::expectAgreementFloor(a, hardware, software, 0.999,
                                          std::string("corvane_gl_rules_") + c.name + "_within_" +
                                              std::to_string(tolerance));
    }
    corvane_e2e::expectNoFaults(program.app());
}

// Rasterization left to the hardware: the software's lit colours, clipped
// polygons and triangles are what the hardware makes of the same frame.
class CorvaneGLRulesStages : public testing::TestWithParam<CloseCase> {};

TEST_P(CorvaneGLRulesStages, SoftwareStagesAgreeWithinOneLevel) { expectCloseToTheHardware(GetParam()); }

const CloseCase kStageCases[] = {
    // Stage L only: GL's lighting equation, local viewer, clamped colours.
    {"lighting_stage_lit_sphere", {"F4", "l", "1"}},
    {"lighting_stage_lit_quad_and_polygon", {"F2", "l", "1"}},
    {"lighting_stage_lit_sphere_perspective_turned", {"F4", "l", "p", "d", "braceright", "braceright", "1"}},
    // C and T: the quad cut by the window's edge is cut along the hardware's
    // diagonal before clipping.
    {"quad_cut_by_the_window_edge",
     {"F2", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "2", "3"}},
    // The sphere and the turned quad across the near plane: the near plane
    // cuts them as on the hardware.
    {"lit_sphere_across_the_near_plane",
     {"F4", "l", "d", "p", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "1", "2",
      "3"},
     false},

    {"lit_turned_quad_across_the_near_plane",
     {"F1", "l", "d", "p", "braceright", "braceright", "braceright", "braceright", "braceright", "braceright", "Next",
      "Next", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "Next", "1", "2"}},
};

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneGLRulesStages, testing::ValuesIn(kStageCases),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Every stage in software under OpenGL's rules: the comparison view's
// agreement for each scene, from its own line. Needs the rasterizer and
// texture sampling under OpenGL's rules as well.
TEST(CorvaneGLRules, ComparisonViewAgreesInEveryScene) {
    Program program;
    ASSERT_TRUE(program.ok());
    for (const char* k : {"space", "1", "2", "3", "4", "g", "c"}) program.key(k);
    for (const char* scene : {"F1", "F2", "F3", "F4"}) {
        SCOPED_TRACE(scene);
        const int before = e2e::occurrences(program.app().out(), "Agreement: ");
        program.key(scene);
        ASSERT_TRUE(program.app().waitOut("Agreement: ", before + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a frame still on its way
        const std::string line = e2e::lastLine(program.app().out(), "Agreement: ");
        const double share = std::atof(line.c_str() + std::string("Agreement: ").size());
        EXPECT_GE(share, 99.9) << line;
    }
    corvane_e2e::expectNoFaults(program.app());
}

}  // namespace
