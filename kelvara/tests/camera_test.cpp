/*
 * Drives Camera2D with button, motion, wheel and reshape calls and checks the view rectangle, the
 * return values and the printed limit messages. The table-driven part plays short lists of events
 * through play and compares the final view with numbers worked out by hand. The separate tests put
 * the camera at the edges of single precision, where a step must be refused without spoiling the
 * view, and then check that the next steps still work. No window or GL context is created here.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "Camera2D.h"

namespace {

// One input event for the camera: a button, a motion or a reshape.
struct Event {
    // For Reshape, x and y hold the new window width and height.
    enum Kind { Press, Release, Move, Reshape } kind;
    int x = 0;
    int y = 0;
    int modifiers = 0;
    int button = input::leftButton;
};

Event press(int x, int y, int modifiers, int button = input::leftButton) {
    return {Event::Press, x, y, modifiers, button};
}
Event release(int x, int y, int button = input::leftButton) { return {Event::Release, x, y, 0, button}; }
Event move(int x, int y) { return {Event::Move, x, y}; }
Event reshape(int w, int h) { return {Event::Reshape, w, h}; }

void play(Camera2D& camera, const std::vector<Event>& events) {
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Press: camera.handleMouse(e.button, input::down, e.x, e.y, e.modifiers); break;
            // Sent without modifiers, so a drag has to end on the button alone, even if Shift or
            // Ctrl was let go first.
            case Event::Release: camera.handleMouse(e.button, input::up, e.x, e.y, 0); break;
            case Event::Move: camera.handleMotion(e.x, e.y); break;
            case Event::Reshape: camera.handleReshape(e.x, e.y); break;
        }
    }
}

// The events to play, then the view and window size expected after the last of them.
struct ViewCase {
    std::string name;
    std::vector<Event> events;
    float left, bottom, viewWidth, viewHeight;
    int windowWidth, windowHeight;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class KelvaraCameraView : public testing::TestWithParam<ViewCase> {};

TEST_P(KelvaraCameraView, EndsWithExpectedView) {
    const ViewCase& c = GetParam();
    // Each case starts with one world unit per pixel, so pan distances in pixels can be read
    // directly as world units.
    Camera2D camera(0.0f, 0.0f, 512.0f, 512.0f);
    play(camera, c.events);
    EXPECT_NEAR(camera.left, c.left, 1e-3);
    EXPECT_NEAR(camera.bottom, c.bottom, 1e-3);
    EXPECT_NEAR(camera.viewWidth, c.viewWidth, 1e-3);
    EXPECT_NEAR(camera.viewHeight, c.viewHeight, 1e-3);
    EXPECT_EQ(camera.windowWidth, c.windowWidth);
    EXPECT_EQ(camera.windowHeight, c.windowHeight);
    // A pixel stays square whatever happened.
    EXPECT_FLOAT_EQ(camera.viewWidth / camera.windowWidth, camera.viewHeight / camera.windowHeight);
}

// The view's side after a Ctrl drag 256 pixels down in a 512-pixel window: 512 / (1 + 256/512),
// about 341.33. The same drag upwards multiplies instead, giving 768.
const float third = 512.0f / 1.5f;

// The scene follows the pointer, so a drag right lowers left and a drag up lowers bottom. Zooms
// keep the centre (256, 256): a width of 768 puts left at 256 - 384 = -128. In
// pan_uses_world_size_of_pixel the zoom doubles the view to 1024, so a pixel is 2 units and 10
// pixels pan by 20. A taller window grows downwards: 256 more pixels put bottom at -256 and leave
// the top at 512. The names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, KelvaraCameraView,
    testing::Values(
        ViewCase{"start", {}, 0, 0, 512, 512, 512, 512},
        ViewCase{"shift_drag_right_pans_left", {press(200, 300, input::shift), move(300, 300), release(300, 300)},
                 -100, 0, 512, 512, 512, 512},
        ViewCase{"shift_drag_up_pans_down", {press(200, 300, input::shift), move(200, 250)}, 0, -50, 512, 512, 512, 512},
        ViewCase{"pan_in_steps_adds_up",
                 {press(0, 0, input::shift), move(10, 5), move(40, -20), move(100, -50)},
                 -100, -50, 512, 512, 512, 512},
        ViewCase{"pan_uses_world_size_of_pixel",
                 {press(0, 0, input::ctrl), move(0, -512), release(0, -512), press(0, 0, input::shift), move(10, 0)},
                 -256 - 20, -256, 1024, 1024, 512, 512},
        ViewCase{"shift_and_ctrl_pans", {press(0, 0, input::shift | input::ctrl), move(30, 0)}, -30, 0, 512, 512, 512, 512},
        ViewCase{"ctrl_drag_up_zooms_out_about_centre", {press(0, 300, input::ctrl), move(0, 44)}, -128, -128, 768, 768,
                 512, 512},
        ViewCase{"ctrl_drag_down_zooms_in_about_centre", {press(0, 44, input::ctrl), move(0, 300)}, 256 - third / 2,
                 256 - third / 2, third, third, 512, 512},
        ViewCase{"sideways_ctrl_drag_keeps_zoom", {press(0, 0, input::ctrl), move(200, 0)}, 0, 0, 512, 512, 512, 512},
        ViewCase{"plain_drag_changes_nothing", {press(0, 0, 0), move(100, 100)}, 0, 0, 512, 512, 512, 512},
        ViewCase{"right_button_drag_changes_nothing",
                 {press(0, 0, input::shift, 2), move(100, 100), press(0, 0, input::ctrl, 2), move(0, 0)}, 0, 0, 512,
                 512, 512, 512},
        ViewCase{"motion_after_release_changes_nothing",
                 {press(0, 0, input::shift), move(10, 0), release(10, 0), move(200, 200)}, -10, 0, 512, 512, 512, 512},
        ViewCase{"zoom_ends_at_release",
                 {press(0, 300, input::ctrl), move(0, 44), release(0, 44), move(0, 0)}, -128, -128, 768, 768, 512, 512},
        ViewCase{"reshape_wider_keeps_pixel_size", {reshape(1024, 512)}, 0, 0, 1024, 512, 1024, 512},
        ViewCase{"reshape_taller_keeps_top_edge", {reshape(512, 768)}, 0, -256, 512, 768, 512, 768},
        ViewCase{"reshape_after_zoom_keeps_zoomed_pixel_size",
                 {press(0, 300, input::ctrl), move(0, 44), reshape(256, 512)}, -128, -128, 384, 768, 256, 512},
        ViewCase{"zero_width_reshape_is_ignored", {reshape(0, 512)}, 0, 0, 512, 512, 512, 512},
        ViewCase{"zero_height_reshape_is_ignored", {reshape(512, 0)}, 0, 0, 512, 512, 512, 512},
        ViewCase{"reshape_after_minimise_restores_view", {reshape(0, 0), reshape(512, 512)}, 0, 0, 512, 512, 512, 512},
        ViewCase{"reshape_after_minimise_continues_from_last_size", {reshape(0, 0), reshape(1024, 768)}, 0, -256, 1024,
                 768, 1024, 768},
        ViewCase{"pan_after_minimise_still_works", {reshape(0, 0), press(0, 0, input::shift), move(-7, 0)}, 7, 0, 512,
                 512, 512, 512}),
    [](const testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

TEST(KelvaraCamera, ConstructorTakesWindowSizeFromView) {
    // The fractions show that the window size is cut off, not rounded: 300.9 gives 300.
    const Camera2D camera(-3.0f, 4.0f, 300.9f, 200.5f);
    EXPECT_EQ(camera.left, -3.0f);
    EXPECT_EQ(camera.bottom, 4.0f);
    EXPECT_EQ(camera.windowWidth, 300);
    EXPECT_EQ(camera.windowHeight, 200);
    EXPECT_FALSE(camera.panning);
    EXPECT_FALSE(camera.zooming);
}

TEST(KelvaraCamera, MouseReportsOnlyDragStartsAndEnds) {
    Camera2D camera(0.0f, 0.0f, 512.0f, 512.0f);
    EXPECT_FALSE(camera.handleMouse(input::leftButton, input::down, 1, 2, 0));
    EXPECT_FALSE(camera.handleMouse(input::leftButton, input::up, 3, 4, 0));
    // The pointer position is recorded even when the call reports no drag, so the next movement is
    // measured from the right place.
    EXPECT_EQ(camera.lastX, 3);
    EXPECT_EQ(camera.lastY, 4);
    // Shift starts a pan and Ctrl a zoom; each is expected to report true at its start and again
    // at its end.
    EXPECT_TRUE(camera.handleMouse(input::leftButton, input::down, 0, 0, input::shift));
    EXPECT_TRUE(camera.panning);
    EXPECT_FALSE(camera.handleMouse(2, input::up, 0, 0, 0));  // right release does not end it
    EXPECT_TRUE(camera.handleMouse(input::leftButton, input::up, 0, 0, 0));
    EXPECT_FALSE(camera.panning);
    EXPECT_TRUE(camera.handleMouse(input::leftButton, input::down, 0, 0, input::ctrl));
    EXPECT_TRUE(camera.zooming);
    EXPECT_TRUE(camera.handleMouse(input::leftButton, input::up, 0, 0, 0));
    EXPECT_FALSE(camera.zooming);
}

TEST(KelvaraCamera, MotionReportsWhetherTheViewMoved) {
    Camera2D camera(0.0f, 0.0f, 512.0f, 512.0f);
    // Without a drag the view stays put and the result is false, yet the position is still
    // recorded.
    EXPECT_FALSE(camera.handleMotion(50, 60));
    EXPECT_EQ(camera.lastX, 50);
    EXPECT_EQ(camera.lastY, 60);
    camera.handleMouse(input::leftButton, input::down, 50, 60, input::shift);
    EXPECT_TRUE(camera.handleMotion(51, 60));
}

TEST(KelvaraCamera, ZoomThatWouldOverflowOrVanishIsRefused) {
    Camera2D huge(0.0f, 0.0f, 512.0f, 512.0f);
    // Two thirds of the largest float: doubling gives 4/3 of it, which is infinity in single
    // precision.
    huge.viewWidth = huge.viewHeight = FLT_MAX / 1.5f;
    huge.handleMouse(input::leftButton, input::down, 0, 512, input::ctrl);
    EXPECT_FALSE(huge.handleMotion(0, 0));  // f = 2 would overflow
    EXPECT_EQ(huge.viewWidth, FLT_MAX / 1.5f);

    Camera2D tiny(0.0f, 0.0f, 512.0f, 512.0f);
    // One and a half times the smallest normal float: half of it is 0.75 times that, a subnormal
    // number with fewer significant bits.
    tiny.viewWidth = tiny.viewHeight = FLT_MIN * 1.5f;
    tiny.handleMouse(input::leftButton, input::down, 0, 0, input::ctrl);
    EXPECT_FALSE(tiny.handleMotion(0, 512));  // f = 1/2 would leave the normal range
    EXPECT_EQ(tiny.viewWidth, FLT_MIN * 1.5f);
    // The pointer goes back up from 512 to 0, which zooms out. The refused step must therefore
    // have recorded its position, or this would be no movement at all.
    EXPECT_TRUE(tiny.handleMotion(0, 0));  // and it can still zoom out
}

// At the widest view a pan of a few hundred pixels would carry its far edge
// past the largest float, after which nothing could bring the view back: the
// step is refused with one line per drag, and the way back still pans.
TEST(KelvaraCamera, PanThatWouldOverflowIsRefused) {
    Camera2D huge(0.0f, 0.0f, 512.0f, 512.0f);
    // A pixel is now about FLT_MAX / 768, so 500 pixels are about 0.65 of FLT_MAX. Added to the
    // view's own 0.67, the far edge would pass the largest float.
    huge.viewWidth = huge.viewHeight = FLT_MAX / 1.5f;
    testing::internal::CaptureStdout();
    huge.handleMouse(input::leftButton, input::down, 500, 0, input::shift);
    EXPECT_FALSE(huge.handleMotion(0, 0));     // the view 500 pixels right
    EXPECT_FALSE(huge.handleMotion(-500, 0));  // and again
    EXPECT_EQ(huge.left, 0.0f);
    // Accepted only if the refused moves were recorded: from -500 to 0 the pointer goes right, so
    // left falls below zero. Measured from the press at 500 it would go left and be refused again.
    EXPECT_TRUE(huge.handleMotion(0, 0));  // back the other way
    EXPECT_LT(huge.left, 0.0f);
    EXPECT_TRUE(std::isfinite(huge.left + huge.viewWidth));
    // Two refused moves in one drag leave exactly one line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Pan limit: the view cannot be drawn in single precision any further out.\n");
}

// Zooming in about a point away from the origin: once a pixel would be
// smaller than a float step at the view's edges, the step is refused with one
// line per drag, and every view accepted on the way can be drawn: its edges
// apart (GL refuses a projection whose edges coincide), each pixel its own
// place, the centre where it was.
TEST(KelvaraCamera, DeepZoomStopsWhileTheViewCanBeDrawn) {
    // Near 10 neighbouring floats are 2^-20 apart, so a view 512 pixels wide can shrink to about
    // 512 * 2^-20 = 2^-11. That is some twenty halvings from 512, well within the 40 drags.
    Camera2D camera(-246.0f, -246.0f, 512.0f, 512.0f);  // centred on (10, 10)
    int accepted = 0;
    testing::internal::CaptureStdout();
    for (int drag = 0; drag < 40; ++drag) {
        camera.handleMouse(input::leftButton, input::down, 0, 0, input::ctrl);
        for (int y : {256, 512, 600}) {  // halves the view, then goes on past it
            // Kept so that a refused step can be shown to leave the view exactly as it was.
            const Camera2D before = camera;
            if (!camera.handleMotion(0, y)) {
                EXPECT_EQ(camera.left, before.left);
                EXPECT_EQ(camera.viewWidth, before.viewWidth);
                continue;
            }
            ++accepted;
            // Both axes go through the same checks, as the limit can be reached on either.
            for (const auto& [start, size] : {std::pair{camera.left, camera.viewWidth},
                                              std::pair{camera.bottom, camera.viewHeight}}) {
                const float end = start + size;
                ASSERT_GT(end, start) << "after " << accepted << " steps";
                // The right-hand side is the gap from the larger edge to the next float. The
                // larger edge is used because floats lie further apart as they grow; a smaller
                // pixel would share its coordinate with a neighbour.
                EXPECT_GE(size / 512.0f, std::nextafter(std::max(std::fabs(start), std::fabs(end)), INFINITY) -
                                             std::max(std::fabs(start), std::fabs(end)));
                // Catches a centre that drifts as rounding errors add up over many zoom steps.
                EXPECT_NEAR(start + size / 2.0f, 10.0f, 1e-4f);
            }
        }
        camera.handleMouse(input::leftButton, input::up, 0, 600, 0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(accepted, 20);
    // The drags make 120 motions in all, so at least half of them must have been refused.
    EXPECT_LT(accepted, 60) << "never refused";
    const std::string line = "Zoom limit: a smaller view cannot be drawn in single precision.\n";
    std::size_t lines = 0;
    for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 40u) << "at most one line per drag";
    // The length matches only if the output holds nothing but copies of that line.
    EXPECT_EQ(out.size(), lines * line.size()) << out.substr(0, 300);
}

// A view at the zoom limits must stay zoomable whatever the window does.
TEST(KelvaraCamera, ReshapeAtZoomLimitsKeepsViewUsable) {
    Camera2D huge(0.0f, 0.0f, 512.0f, 512.0f);
    huge.viewWidth = huge.viewHeight = FLT_MAX / 1.5f;
    // Keeping the pixel size would double the width to 4/3 of FLT_MAX. The window size is still
    // taken over, but the view stays as it is.
    huge.handleReshape(1024, 1024);  // twice the width would overflow
    EXPECT_EQ(huge.windowWidth, 1024);
    EXPECT_EQ(huge.viewWidth, FLT_MAX / 1.5f);
    EXPECT_EQ(huge.bottom, 0.0f);
    huge.handleMouse(input::leftButton, input::down, 0, 0, input::ctrl);
    EXPECT_TRUE(huge.handleMotion(0, 512));  // zooms in
    EXPECT_LT(huge.viewWidth, FLT_MAX / 1.5f);

    Camera2D tiny(0.0f, 0.0f, 512.0f, 512.0f);
    tiny.viewWidth = tiny.viewHeight = FLT_MIN * 1.5f;
    // 64 of 512 pixels would leave 1.5 / 8 = 0.19 of the smallest normal float, so here too the
    // view is kept and only the window changes.
    tiny.handleReshape(64, 64);  // an eighth of the width is subnormal
    EXPECT_EQ(tiny.windowHeight, 64);
    EXPECT_EQ(tiny.viewWidth, FLT_MIN * 1.5f);
    tiny.handleMouse(input::leftButton, input::down, 0, 0, input::ctrl);
    EXPECT_TRUE(tiny.handleMotion(0, -64));  // zooms out
    EXPECT_GT(tiny.viewWidth, FLT_MIN * 1.5f);
}

// Each pixel of the view at least one float step at its edges.
void expectDrawable(const Camera2D& c) {
    // Unlike the check in the deep zoom test, this one divides by the camera's current window
    // size, so it also holds after a reshape.
    for (const auto& [start, size, pixels] : {std::tuple{c.left, c.viewWidth, c.windowWidth},
                                              std::tuple{c.bottom, c.viewHeight, c.windowHeight}}) {
        const float end = start + size;
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_GT(end, start);
        const float edge = std::max(std::fabs(start), std::fabs(end));
        EXPECT_GE(size / static_cast<float>(pixels), std::nextafter(edge, INFINITY) - edge);
    }
}

// Zoomed as deep as it goes near a power of two, then enlarged: the view must
// still zoom out and pan, at once, in the big window.
TEST(KelvaraCamera, EnlargingAtTheDeepestZoomLeavesAViewThatZoomsOutAndPans) {
    Camera2D camera(0.0f, 0.0f, 512.0f, 512.0f);
    testing::internal::CaptureStdout();
    // Puts left at 767 and so the centre at 1023, just below 1024, where the gap between floats
    // doubles from 2^-14 to 2^-13.
    play(camera, {press(767, 100, input::shift), move(0, 100), release(0, 100)});  // 767 px
    // Four halvings bring the width from 512 to 32, so a pixel is 1/16.
    for (int i = 0; i < 4; ++i)  // halves
        play(camera, {press(0, 0, input::ctrl), move(0, 512), release(0, 512)});
    // 14 pixels of 1/16 move the centre by 0.875 to 1023.875, closer to 1024 but still below it.
    play(camera, {press(14, 100, input::shift), move(0, 100), release(0, 100)});
    // More drags than needed: with pixels of 2^-14 the width is 512 * 2^-14 = 0.03125, ten
    // halvings from 32. The right edge is then still below 1024.
    for (int i = 0; i < 60; ++i) play(camera, {press(0, 0, input::ctrl), move(0, 512), release(0, 512)});
    const float deepest = camera.viewWidth;
    // At that depth, 3000 pixels of the same size reach about 0.183 from the left edge and cross
    // 1024, where a pixel of 2^-14 is only half a float step. Keeping the pixel size is then not
    // enough; the view has to become wider.
    camera.handleReshape(3000, 2000);
    // Ends the capture and drops the text, since the refused zooms print lines that do not matter
    // here.
    testing::internal::GetCapturedStdout();
    expectDrawable(camera);
    EXPECT_EQ(camera.windowWidth, 3000);
    // At least the width that keeps the pixel size; more is allowed, because the view may have to
    // widen to stay drawable.
    EXPECT_GE(camera.viewWidth, deepest * 3000.0f / 512.0f);

    // Zoom, pan and wheel are each tried on a copy, so all three start from the same enlarged view
    // and none helps the next.
    Camera2D zoomOut = camera;
    zoomOut.handleMouse(input::leftButton, input::down, 0, 1000, input::ctrl);
    EXPECT_TRUE(zoomOut.handleMotion(0, 500)) << "zoom out refused";
    EXPECT_GT(zoomOut.viewWidth, camera.viewWidth);
    Camera2D pan = camera;
    pan.handleMouse(input::leftButton, input::down, 1000, 1000, input::shift);
    EXPECT_TRUE(pan.handleMotion(1100, 1000)) << "pan towards the origin refused";  // the scene follows: left falls
    Camera2D wheel = camera;
    EXPECT_TRUE(wheel.handleWheel(-1, 1500, 1000));
}

TEST(KelvaraCamera, WheelZoomsAboutThePointer) {
    struct Case {
        int direction, x, y;
        float factor;
    };
    // Only the sign of the direction counts: 3 zooms by the same factor as 1, and -2 by the same
    // as -1.
    for (const Case& c : {Case{1, 100, 50, 1.0f / 1.25f}, Case{-1, 100, 50, 1.25f}, Case{3, 0, 511, 1.0f / 1.25f},
                          Case{-2, 511, 0, 1.25f}}) {
        Camera2D camera(-40.0f, 30.0f, 1024.0f, 512.0f);
        // The world point under the pointer before the step. In the first case it is x = -40 + 100
        // = 60; after the width shrinks to 819.2 a pixel is 0.8, so left must become 60 - 80 = -20
        // to keep it there.
        const float wx = camera.left + c.x * (camera.viewWidth / 1024.0f);
        // Window y runs down from the top and world y runs up, hence 512 - y.
        const float wy = camera.bottom + (512 - c.y) * (camera.viewHeight / 512.0f);
        const float width = camera.viewWidth, height = camera.viewHeight;
        EXPECT_TRUE(camera.handleWheel(c.direction, c.x, c.y));
        EXPECT_FLOAT_EQ(camera.viewWidth, width * c.factor);
        EXPECT_FLOAT_EQ(camera.viewHeight, height * c.factor);
        EXPECT_NEAR(camera.left + c.x * (camera.viewWidth / 1024.0f), wx, 1e-3f) << c.x << ", " << c.y;
        EXPECT_NEAR(camera.bottom + (512 - c.y) * (camera.viewHeight / 512.0f), wy, 1e-3f) << c.x << ", " << c.y;
    }
}

TEST(KelvaraCamera, WheelAtTheZoomLimitsIsRefusedWithOneLineUntilItMovesAgain) {
    Camera2D camera(0.0f, 0.0f, 512.0f, 512.0f);
    testing::internal::CaptureStdout();
    // The count caps the loop, so a camera that never refuses fails the test instead of hanging
    // it.
    int steps = 0;
    while (camera.handleWheel(1, 256, 256) && steps < 1000) ++steps;
    const Camera2D limit = camera;
    // The loop above ended on a refusal that printed the line; these twenty repeats must stay
    // silent and leave the view alone.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(camera.handleWheel(1, 256, 256));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(steps, 1000) << "never refused";
    EXPECT_EQ(out, "Zoom limit: a smaller view cannot be drawn in single precision.\n");
    EXPECT_EQ(camera.viewWidth, limit.viewWidth);
    EXPECT_EQ(camera.left, limit.left);
    expectDrawable(camera);

    testing::internal::CaptureStdout();
    // An accepted step makes the message due again, which is why the same line is expected a
    // second time.
    EXPECT_TRUE(camera.handleWheel(-1, 256, 256));  // out again, then in to the limit once more
    // Rounding decides whether the first step in lands on the old limit or is refused, so the test
    // asks only that two steps in are not both accepted. If the first is refused, && skips the
    // second.
    EXPECT_FALSE(camera.handleWheel(1, 256, 256) && camera.handleWheel(1, 256, 256));
    // The way out runs from a tiny view up to the largest float, a few hundred steps of 1.25, so
    // this cap is higher.
    steps = 0;
    while (camera.handleWheel(-1, 0, 0) && steps < 2000) ++steps;
    out = testing::internal::GetCapturedStdout();
    EXPECT_LT(steps, 2000) << "never refused";
    EXPECT_EQ(out, "Zoom limit: a smaller view cannot be drawn in single precision.\n"
                   "Zoom limit: a wider view would overflow single precision.\n");
    // The far edge, not just the width, must stay finite when the widest view is reached.
    EXPECT_TRUE(std::isfinite(camera.left + camera.viewWidth));
}

}  // namespace
