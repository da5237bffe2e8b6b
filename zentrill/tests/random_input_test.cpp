// zentrill under a long seeded stream of what a user can give it: every key it
// binds and some it does not, clicks of each button with Shift and Ctrl, runs
// of clicks to the zoom limits and beyond, drags, keys held across other input,
// and window sizes down to 1 x 1 and back up. Afterwards it must still run,
// have reported no GL error and no sanitizer finding, still draw, and idle.
//
// The seed is printed; SUITE_RANDOM_SEED=<seed> replays a stream, and the
// inputs of every run are written to zentrill_random_inputs.txt among the test
// artifacts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "random_driver.h"

namespace {

constexpr std::uint32_t defaultSeed = 512;
// Every click and bound key redraws the whole window before the next input is
// read, and each row is flushed to the screen on its own, so the window stays
// small (a frame of 128 x 128 cells costs a few hundredths of a second) and the
// stream a few hundred inputs long.
constexpr int streamLength = 300;
constexpr int largestSide = 128;

const std::vector<std::string> boundKeys = {"r", "R", "c", "C", "space"};
// Not q or Escape: they end the program.
const std::vector<std::string> otherKeys = {"x",  "Q",    "1",       "Return", "Tab",  "BackSpace",
                                            "F1", "Left", "Page_Up", "ctrl+c", "alt+r"};
const std::vector<std::string> modifiers = {"", "", "shift", "ctrl", "shift+ctrl"};
const std::vector<std::string> heldKeys = {"shift", "ctrl", "r", "space"};
const std::vector<e2e::SizeRange> sizes = {{1, 1, 1, 1}, {1, 12, 1, 12}, {13, largestSide, 13, largestSide}};

struct Inputs {
    e2e::RandomWindow& window;
    e2e::Dice& dice = window.run.dice;

    void key() { window.key(dice.chance(60) ? dice.pick(boundKeys) : dice.pick(otherKeys)); }
    void click() {
        // Mostly the zooming buttons, sometimes in runs.
        static const int buttons[] = {1, 1, 1, 3, 3, 2, 4, 5};
        const int button = buttons[dice.below(8)], times = dice.chance(30) ? dice.between(2, 8) : 1;
        const e2e::Point at = window.somewhere();
        window.click(button, at, dice.pick(modifiers), times);
    }
    // Far enough in one direction to meet a zoom limit: single precision runs
    // out of cells after at most about 130 halvings, and the widest view is
    // reached after about 60 doublings. Clicks past a limit draw nothing.
    void dive() {
        const bool in = dice.chance(50);
        const int times = in ? dice.between(60, 140) : dice.between(40, 70);
        const e2e::Point at = window.somewhere();
        window.run.note("dive: " + std::to_string(times) + " " + (in ? "left" : "right") + " clicks at " +
                        std::to_string(at.x) + " " + std::to_string(at.y));
        window.app.click(window.id, at.x, at.y, in ? 1 : 3, "", times);
    }
    void drag() {
        const int button = dice.between(1, 3);
        const e2e::Point from = window.somewhere(), to = window.somewhere(100);
        const int steps = dice.between(1, 3);
        window.drag(button, from, to, steps, dice.pick(modifiers));
    }

    const e2e::InputTable table = {
        {30, [this] { key(); }},
        {38, [this] { click(); }},
        {10, [this] { drag(); }},
        {12, [this] { window.resizeWithin(sizes); }},
        {7,
         [this] {
             window.hold(dice.pick(heldKeys), [this] {
                 if (dice.chance(50)) {
                     click();
                 } else {
                     key();
                 }
             });
         }},
        {3, [this] { dive(); }},
    };
};

TEST(ZentrillRandomInput, SeededStreamLeavesItRunningDrawingAndIdle) {
    e2e::RandomRun run("zentrill", defaultSeed);
    e2e::App app(e2e::builtPath("zentrill/zentrill"));
    e2e::RandomWindow window{run, app, app.window("Quillon"), ""};
    ASSERT_FALSE(window.id.empty()) << app.err();
    Inputs inputs{window};

    // The first frame at 512 x 512 is the dearest; the stream starts small.
    window.resize(160, 160);
    const e2e::Sent sent = run.send(app, streamLength, inputs.table, {}, [&] {
        return "zoom limits met: " + std::to_string(e2e::occurrences(app.out(), "Zoom limit")) + "; ";
    });
    ASSERT_NO_FATAL_FAILURE(run.expectRunningQuietAndIdle(app, sent));

    // The home view of whichever set is shown has both escaping and bounded
    // points.
    app.resize(window.id, 256, 256);
    app.key(window.id, "r");
    run.expectDrawn(app, window.id, 256, "zentrill_random_after", "window");
    EXPECT_TRUE(app.running());
    EXPECT_EQ(e2e::faultLines(app.err()), "");
}

}  // namespace
