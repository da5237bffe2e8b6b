// The explorer end to end: the real program under Xvfb, driven by xdotool,
// its window compared pixel by pixel with pictures computed independently.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "expected_picture.h"
#include "harness.h"

namespace {

constexpr PlaneRect juliaHome{-1, 1, -1, 1};
constexpr float startRe = 0.109f, startIm = 0.603f;

// GL turns each clamped colour into 8 bits itself; its rounding may differ
// from ours by one step.
constexpr int tolerance = 1;

bool matches(const e2e::Picture& got, const e2e::Picture& want) {
    if (got.width != want.width || got.height != want.height) return false;
    for (std::size_t k = 0; k < got.rgb.size(); ++k)
        if (std::abs(got.rgb[k] - want.rgb[k]) > tolerance) return false;
    return true;
}

// One user action, or a wait until the window shows a scene (so that a final
// picture equal to an earlier one cannot be matched before the keys arrive).
struct Step {
    enum Kind { Click, Key, Resize, Await } kind;
    int x = 0, y = 0, button = 0;
    std::string keysym;
    FractalScene scene{};
};

Step left(int x, int y) { return {Step::Click, x, y, 1, "", {}}; }
Step middle(int x, int y) { return {Step::Click, x, y, 2, "", {}}; }
Step right(int x, int y) { return {Step::Click, x, y, 3, "", {}}; }
Step key(const std::string& keysym) { return {Step::Key, 0, 0, 0, keysym, {}}; }
Step resize(int w, int h) { return {Step::Resize, w, h, 0, "", {}}; }
Step await(const FractalScene& scene) { return {Step::Await, 0, 0, 0, "", scene}; }

class ZentrillEndToEnd : public testing::Test {
protected:
    e2e::App app{e2e::builtPath("zentrill/zentrill")};
    std::string window;

    void SetUp() override {
        window = app.window("Quillon", 0, 0);
        ASSERT_FALSE(window.empty()) << "no window titled Quillon";
    }

    void perform(const Step& s, const std::string& name) {
        switch (s.kind) {
            case Step::Click:
                app.click(window, s.x, s.y, s.button);
                break;
            case Step::Key:
                app.key(window, s.keysym);
                break;
            case Step::Resize:
                app.xdotool("windowsize " + window + " " + std::to_string(s.x) + " " + std::to_string(s.y));
                break;
            case Step::Await:
                expectScene(s.scene, name + "_before");
                break;
        }
    }

    // Waits for the window to show the scene (a frame takes about a second
    // on llvmpipe, more on a busy machine), then compares.
    void expectScene(const FractalScene& scene, const std::string& name) {
        const e2e::Picture want = expectedPicture(scene);
        const e2e::Picture got = app.captureUntil(
            window, [&](const e2e::Picture& p) { return matches(p, want); }, 90);
        const e2e::Comparison c = e2e::comparePictures(got, want, tolerance, "zentrill_" + name);
        EXPECT_TRUE(c.ok) << c.message;
        RecordProperty(name + "_max_channel_difference", c.maxDelta);
    }
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    FractalScene want;
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class ZentrillScenario : public ZentrillEndToEnd, public testing::WithParamInterface<Scenario> {};

TEST_P(ZentrillScenario, WindowShowsExpectedPicture) {
    const Scenario& s = GetParam();
    for (const Step& step : s.steps) perform(step, s.name);
    expectScene(s.want, s.name);
    EXPECT_TRUE(app.running());
}

const PlaneRect afterLeft = clickedView(juliaHome, 512, 512, 128, 384, true);
const PlaneRect afterRight = clickedView(juliaHome, 512, 512, 384, 128, false);
const PlaneRect afterTwoLefts = clickedView(clickedView(juliaHome, 512, 512, 300, 100, true), 512, 512, 40, 500, true);

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ZentrillScenario,
    testing::Values(
        Scenario{"start", {}, {juliaHome, 512, 512, true, startRe, startIm}},
        Scenario{"left_click_zooms_in", {left(128, 384)}, {afterLeft, 512, 512, true, startRe, startIm}},
        Scenario{"right_click_zooms_out", {right(384, 128)}, {afterRight, 512, 512, true, startRe, startIm}},
        Scenario{"two_left_clicks", {left(300, 100), left(40, 500)}, {afterTwoLefts, 512, 512, true, startRe, startIm}},
        // Space afterwards shows whether the middle button or the other key
        // changed anything.
        Scenario{"middle_button_and_other_keys_do_nothing",
                 {middle(100, 100), key("x"), key("space")},
                 {juliaHome, 512, 512, false, startRe, startIm}},
        Scenario{"space_shows_mandelbrot_in_same_view", {key("space")}, {juliaHome, 512, 512, false, startRe, startIm}},
        Scenario{"space_after_zoom_keeps_view",
                 {left(128, 384), key("space")},
                 {afterLeft, 512, 512, false, startRe, startIm}},
        Scenario{"R_in_mandelbrot_shows_home",
                 {left(128, 384), key("space"), key("R")},
                 {{-2, 2, -2, 2}, 512, 512, false, startRe, startIm}},
        Scenario{"c_shows_unit_disk", {left(128, 384), key("c")}, {juliaHome, 512, 512, true, 0, 0}},
        Scenario{"r_in_julia_restores_c_and_view",
                 {key("c"), left(300, 100),
                  await({clickedView(juliaHome, 512, 512, 300, 100, true), 512, 512, true, 0, 0}), key("r")},
                 {juliaHome, 512, 512, true, startRe, startIm}},
        Scenario{"reshape_800x400_keeps_view", {resize(800, 400)}, {juliaHome, 800, 400, true, startRe, startIm}},
        Scenario{"click_after_reshape_uses_new_grid",
                 {resize(800, 400), left(600, 300)},
                 {clickedView(juliaHome, 800, 400, 600, 300, true), 800, 400, true, startRe, startIm}}),
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Whether the cells of the view tile a window of this many pixels: every cell,
// drawn from its float sample k * d + lo to sample + d, has both ends within a
// quarter of a cell of their exact places (the rest is room for GL's own
// rounding), so every pixel centre lies inside its own cell and no stripe of
// the clear colour opens between cells.
bool tilesWindow(float lo, float hi, int cells) {
    const float d = (hi - lo) / static_cast<float>(cells);
    const double exact = (static_cast<double>(hi) - lo) / cells;
    if (!(d >= std::numeric_limits<float>::min())) return false;
    for (int k = 0; k < cells; ++k) {
        const float s = static_cast<float>(k) * d + lo;
        if (std::fabs(s - (lo + k * exact)) > exact / 4 || std::fabs((s + d) - (lo + (k + 1) * exact)) > exact / 4)
            return false;
    }
    return true;
}

// A 200 x 200 window zoomed in 17 times at one window point: the deepest
// picture accepted covers the window, with no stripes of the clear colour
// between cells, and the click beyond it is refused.
TEST_F(ZentrillEndToEnd, DeepestZoomInSmallWindowCoversTheWindow) {
    perform(resize(200, 200), "small");
    PlaneRect v = juliaHome;
    bool refused = false;
    for (int n = 0; n < 17; ++n) {
        const PlaneRect next = clickedView(v, 200, 200, 137, 91, true);
        app.click(window, 137, 91, 1);
        if (!tilesWindow(next.xMin, next.xMax, 200) || !tilesWindow(next.yMin, next.yMax, 200)) {
            refused = true;
            break;
        }
        v = next;
    }
    ASSERT_TRUE(refused) << "17 clicks stayed within the limit; the case no longer reaches it";
    ASSERT_TRUE(app.waitOut("Zoom limit", 1, 120)) << "the click past the limit was not refused";
    expectScene({v, 200, 200, true, startRe, startIm}, "deepest_zoom_200");
}

TEST_F(ZentrillEndToEnd, ZoomStopsBeforeCellsMergeAndStillZoomsOut) {
    // Zoom in about a point on the set's edge, where the picture has detail
    // at every depth, until the program refuses.
    const float tx = 0.342968762f, ty = -0.578125f;
    PlaneRect v = juliaHome;
    for (int n = 0; n < 40; ++n) {
        const int x = static_cast<int>((tx - v.xMin) / (v.xMax - v.xMin) * 512.0f + 0.5f);
        const int y = static_cast<int>((v.yMax - ty) / (v.yMax - v.yMin) * 512.0f + 0.5f);
        const PlaneRect next = clickedView(v, 512, 512, x, y, true);
        app.click(window, x, y, 1);
        if (!tilesWindow(next.xMin, next.xMax, 512) || !tilesWindow(next.yMin, next.yMax, 512))
            break;  // this click must be refused
        v = next;
    }
    ASSERT_TRUE(app.waitOut("Zoom limit", 1, 120)) << "the click past the limit was not refused";
    // The deepest view is drawn cell by cell, no cell merged with the next and
    // no gap between them.
    expectScene({v, 512, 512, true, startRe, startIm}, "deepest_zoom");

    app.click(window, 256, 256, 3);
    expectScene({clickedView(v, 512, 512, 256, 256, false), 512, 512, true, startRe, startIm}, "out_from_deepest");
}

// q and Esc end the program with status 0, also in the middle of a redraw
// that a click started.
TEST_F(ZentrillEndToEnd, QAndEscapeEndTheProgramWithStatusZero) {
    app.key(window, "q");
    EXPECT_EQ(app.wait(10), 0) << app.out() << app.err();
    e2e::App second(e2e::builtPath("zentrill/zentrill"));
    const std::string id = second.window("Quillon", 0, 0);
    ASSERT_FALSE(id.empty());
    second.click(id, 100, 100, 1);
    second.key(id, "Escape");
    EXPECT_EQ(second.wait(10), 0) << second.out() << second.err();
}

}  // namespace
