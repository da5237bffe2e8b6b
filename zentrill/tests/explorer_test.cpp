/*
 * Drives the explorer's handlers directly, with no window, and checks the global state they leave
 * behind along with their return values. Tables of cases cover single clicks and keys from a known
 * state, and separate tests cover resizes and the two ends of the zoom range. Because the handlers
 * work on globals, every test goes through a fixture that resets them. Messages on standard output
 * are captured where a test needs to read or drop them.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "explorer.h"

namespace {

// Resets on both sides of a test, so neither an earlier test nor a table case that overwrites the
// globals can affect the next one.
class ZentrillExplorer : public testing::Test {
protected:
    void SetUp() override { resetExplorerState(); }
    void TearDown() override { resetExplorerState(); }
};

TEST_F(ZentrillExplorer, StartsInJuliaModeOnUnitSquare) {
    EXPECT_EQ(gridWidth, 512);
    EXPECT_EQ(gridHeight, 512);
    EXPECT_TRUE(juliaMode);
    EXPECT_EQ(juliaC, Complex(0.109f, 0.603f));
    EXPECT_EQ(view, ViewWindow(-1, 1, -1, 1));
}

// One click made from the starting state. For an ignored click, want is the home view itself.
struct MouseCase {
    const char* name;
    int button, state, x, y;
    bool redraw;
    ViewWindow want;
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class ZentrillMouse : public ZentrillExplorer, public testing::WithParamInterface<MouseCase> {};

// The wanted views can be compared exactly because the accepted clicks fall on plane coordinates
// -1, 0 or 1 and the new half spans are 0.5 or 2, all exact in float.
TEST_P(ZentrillMouse, ZoomsAboutClickedPointOnPressOnly) {
    const MouseCase& c = GetParam();
    EXPECT_EQ(handleMouse(c.button, c.state, c.x, c.y), c.redraw);
    EXPECT_EQ(view, c.want);
}

constexpr int up = 1;
INSTANTIATE_TEST_SUITE_P(
    Cases, ZentrillMouse,
    testing::Values(MouseCase{"left_at_centre", leftButton, buttonDown, 256, 256, true, {-0.5f, 0.5f, -0.5f, 0.5f}},
                    MouseCase{"right_at_centre", rightButton, buttonDown, 256, 256, true, {-2, 2, -2, 2}},
                    MouseCase{"left_at_top_left", leftButton, buttonDown, 0, 0, true, {-1.5f, -0.5f, 0.5f, 1.5f}},
                    MouseCase{"right_at_bottom_left", rightButton, buttonDown, 0, 512, true, {-3, 1, -3, 1}},
                    MouseCase{"left_release_ignored", leftButton, up, 256, 256, false, juliaHomeView},
                    MouseCase{"right_release_ignored", rightButton, up, 10, 10, false, juliaHomeView},
                    MouseCase{"middle_ignored", middleButton, buttonDown, 256, 256, false, juliaHomeView}),
    [](const testing::TestParamInfo<MouseCase>& info) { return info.param.name; });

struct KeyCase {
    const char* name;
    bool startJulia;
    unsigned char key;
    bool redraw;
    bool wantJulia;
    Complex wantC;
    ViewWindow wantView;  // a zoomed view stands for "unchanged"
};

// Test names carry the case; this keeps ctest from printing the raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Differs from both home views, and otherC differs from both the starting constant and 0, so a key
// that wrongly resets either one is noticed.
const ViewWindow zoomed(0.25f, 0.5f, -0.125f, 0.125f);
const Complex otherC(-0.8f, 0.156f);

class ZentrillKeys : public ZentrillExplorer, public testing::WithParamInterface<KeyCase> {};

// Overwrites the state that SetUp just restored, then checks mode, constant and view after every
// key, so a key that changes more than it should fails too.
TEST_P(ZentrillKeys, ActOnModeViewAndConstant) {
    const KeyCase& c = GetParam();
    juliaMode = c.startJulia;
    juliaC = otherC;
    view = zoomed;
    EXPECT_EQ(handleKey(c.key), c.redraw);
    EXPECT_EQ(juliaMode, c.wantJulia);
    EXPECT_EQ(juliaC, c.wantC);
    EXPECT_EQ(view, c.wantView);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZentrillKeys,
    testing::Values(KeyCase{"r_in_julia_restores_c_and_view", true, 'r', true, true, {0.109f, 0.603f}, juliaHomeView},
                    KeyCase{"R_in_julia", true, 'R', true, true, {0.109f, 0.603f}, juliaHomeView},
                    KeyCase{"r_in_mandelbrot_keeps_c", false, 'r', true, false, otherC, mandelbrotHomeView},
                    KeyCase{"R_in_mandelbrot", false, 'R', true, false, otherC, mandelbrotHomeView},
                    KeyCase{"c_in_julia", true, 'c', true, true, {0, 0}, juliaHomeView},
                    KeyCase{"C_in_mandelbrot_keeps_mode", false, 'C', true, false, {0, 0}, juliaHomeView},
                    KeyCase{"space_to_mandelbrot_keeps_view", true, ' ', true, false, otherC, zoomed},
                    KeyCase{"space_to_julia_keeps_view", false, ' ', true, true, otherC, zoomed},
                    KeyCase{"other_key_ignored", true, 'x', false, true, otherC, zoomed},
                    KeyCase{"tab_ignored", false, '\t', false, false, otherC, zoomed}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(ZentrillExplorer, QAndEscapeEndTheProgramWithStatusZero) {
    // EXPECT_EXIT runs the call in a child process, so std::exit ends that process and not the
    // test program. The empty pattern accepts whatever is on standard error.
    for (unsigned char key : {'q', '\x1b'})
        EXPECT_EXIT(handleKey(key), testing::ExitedWithCode(0), "") << "key " << int{key};
}

TEST_F(ZentrillExplorer, ReshapeKeepsViewAndFollowsWindow) {
    handleReshape(800, 400);
    EXPECT_EQ(gridWidth, 800);
    EXPECT_EQ(gridHeight, 400);
    EXPECT_EQ(view, juliaHomeView);
    // Column 400 is the middle of 800 columns, so it maps to x = 0 only if the new width is in
    // use.
    EXPECT_EQ(pixelToX(400), 0.0f);
    EXPECT_EQ(pixelToY(0), 1.0f);
    const CellGrid grid = currentGrid();
    EXPECT_EQ(grid.gridWidth, 800);
    EXPECT_EQ(grid.dx, 2.0f / 800.0f);
    // A click after the reshape centres on the point under it in the new grid.
    EXPECT_TRUE(handleMouse(leftButton, buttonDown, 600, 300));
    // On 800 x 400, pixel (600, 300) is x = 2 * 0.75 - 1 = 0.5 and y = 2 * 0.25 - 1 = -0.5. With
    // the old width of 512, x would have been about 1.34.
    EXPECT_EQ(view, ViewWindow(0.5f - 0.5f, 0.5f + 0.5f, -0.5f - 0.5f, -0.5f + 0.5f));
}

TEST_F(ZentrillExplorer, ZeroSizedWindowKeepsViewAndRefusesClicks) {
    handleReshape(0, 0);  // a minimised window
    EXPECT_EQ(view, juliaHomeView);
    // The refusal prints a line, which is captured and dropped. Only the return value and the view
    // matter here.
    testing::internal::CaptureStdout();
    // Plane coordinates of a click divide by the grid size: no view may come of it.
    EXPECT_FALSE(handleMouse(leftButton, buttonDown, 0, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(view, juliaHomeView);
    // Coming back to a normal size must find the home view intact, with nothing left over from the
    // empty grid.
    handleReshape(512, 512);
    EXPECT_EQ(view, juliaHomeView);
}

// Left-clicks at (x, y) until one is refused; returns the number accepted.
int zoomInUntilRefused(int x, int y) {
    // The cap turns a limit that never triggers into a failed check in the caller instead of an
    // endless loop. The refused click leaves the view alone, so afterwards it is the deepest one
    // accepted.
    int accepted = 0;
    while (accepted < 400 && handleMouse(leftButton, buttonDown, x, y)) ++accepted;
    return accepted;
}

TEST_F(ZentrillExplorer, LeftClickPastZoomLimitLeavesViewAndSaysWhy) {
    const int accepted = zoomInUntilRefused(300, 200);
    ASSERT_LT(accepted, 400);
    // Each accepted click halves the span, so more than 10 means it shrank from 2 to below 0.001.
    // A limit that cuts in much too early fails here.
    EXPECT_GT(accepted, 10);
    const ViewWindow deepest = view;
    EXPECT_TRUE(viewResolvable(deepest, gridWidth, gridHeight));

    // Capturing starts only now because the helper's last click already printed a refusal, and a
    // second line would break the one-line check below.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(handleMouse(leftButton, buttonDown, 100, 400));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(view, deepest);
    EXPECT_NE(out.find("Zoom limit"), std::string::npos) << out;
    // The first newline must be the last character. An empty string would pass this too, since
    // npos equals 0 - 1, so the search above is what proves there was a message.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;

    // Zooming out still works from the deepest view.
    EXPECT_TRUE(handleMouse(rightButton, buttonDown, 256, 256));
    EXPECT_GT(view.xMax - view.xMin, deepest.xMax - deepest.xMin);
}

TEST_F(ZentrillExplorer, RightClickPastOverflowLimitLeavesView) {
    // A click at column 500 of 512 moves xMax out by 500/512 of the span but xMin by only 12/512,
    // so the view grows mostly to the right.
    int accepted = 0;
    // Here the capture must surround the loop, since its last click is the one that prints the
    // message.
    testing::internal::CaptureStdout();
    while (accepted < 400 && handleMouse(rightButton, buttonDown, 500, 20)) ++accepted;
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_LT(accepted, 400);
    EXPECT_NE(out.find("Zoom limit"), std::string::npos);
    EXPECT_TRUE(viewResolvable(view, gridWidth, gridHeight));
    EXPECT_LE(view.xMax, maxViewMagnitude);
    EXPECT_GE(view.yMin, -maxViewMagnitude);
    // And back in again.
    EXPECT_TRUE(handleMouse(leftButton, buttonDown, 256, 256));
}

TEST_F(ZentrillExplorer, GrowingWindowAtZoomLimitWidensView) {
    // The count is not needed, only the view left at the limit.
    zoomInUntilRefused(256, 256);
    const ViewWindow deepest = view;

    testing::internal::CaptureStdout();
    handleReshape(256, 256);  // fewer cells: nothing to do
    EXPECT_EQ(view, deepest);
    // The same span over 1600 columns makes cells 1600 / 512 = 3.125 times narrower, which goes
    // beyond the halving that was just refused, so the view has to change.
    handleReshape(1600, 1200);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gridWidth, 1600);
    EXPECT_EQ(gridHeight, 1200);
    EXPECT_NE(view, deepest);
    EXPECT_TRUE(viewResolvable(view, 1600, 1200));
    // Refused clicks print "Zoom limit" as well, so the test looks for the word that only the
    // resize message contains.
    EXPECT_NE(out.find("widened"), std::string::npos) << out;
}

}  // namespace
