// corvane under a long seeded stream of what a user can give it: every key it
// binds and some it does not, special keys, clicks and drags of each button
// with Shift and Ctrl, keys held across other input, and window sizes down to
// 1 x 1 and back up. Afterwards it must still run, have reported no GL error
// and no sanitizer finding, still draw, and idle.
//
// The seed is printed; SUITE_RANDOM_SEED=<seed> replays a stream, and the
// inputs of every run are written to corvane_random_inputs.txt among the test
// artifacts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "random_driver.h"

namespace {

constexpr std::uint32_t defaultSeed = 1337;
// A few hundred inputs: each costs an xdotool call of 10 to 20 ms, drags and
// resizes a few times that, and the run must stay well under a minute.
constexpr int streamLength = 400;

const std::vector<std::string> boundKeys = {
    "space",        "1",         "2",         "3", "4", "B", "b", "d", "i", "l", "m", "n", "p", "t", "w", "bracketleft",
    "bracketright", "braceleft", "braceright"};
// Not q or Escape: they end the program.
const std::vector<std::string> unboundKeys = {"x",      "Q",   "0",         "5",      "9",      "Z",    "comma",
                                              "Return", "Tab", "BackSpace", "Delete", "ctrl+c", "alt+w"};
const std::vector<std::string> boundSpecialKeys = {"F1",    "F2", "F3",   "F4",      "Left",
                                                   "Right", "Up", "Down", "Page_Up", "Page_Down"};
const std::vector<std::string> unboundSpecialKeys = {"F5", "F12", "Home", "End", "Insert", "KP_Begin"};
const std::vector<std::string> modifiers = {"", "", "shift", "ctrl", "shift+ctrl"};
const std::vector<std::string> heldKeys = {"shift", "ctrl", "alt", "w", "space"};
// Often below the 200-pixel border, often 1 x 1, sometimes large.
const std::vector<e2e::SizeRange> sizes = {{1, 1, 1, 1}, {1, 8, 1, 8}, {1, 210, 1, 210}, {150, 640, 150, 560}};

struct Inputs {
    e2e::RandomWindow& window;
    e2e::Dice& dice = window.run.dice;

    void click() {
        const int button = dice.between(1, 5);
        const e2e::Point at = window.somewhere();
        window.click(button, at, dice.pick(modifiers));
    }
    void drag() {
        const int button = dice.between(1, 3);
        const e2e::Point from = window.somewhere();
        const int steps = dice.between(1, 4);
        const e2e::Point to = window.somewhere(100);
        window.drag(button, from, to, steps, dice.pick(modifiers));
    }

    // Mostly keys, which is what the program reacts to; a held key comes
    // down across one of the first four kinds.
    const e2e::InputTable table = {
        {40, [this] { window.key(dice.pick(boundKeys)); }},
        {20, [this] { window.key(dice.pick(boundSpecialKeys)); }},
        {8, [this] { window.key(dice.chance(50) ? dice.pick(unboundKeys) : dice.pick(unboundSpecialKeys)); }},
        {10, [this] { click(); }},
        {6, [this] { drag(); }},
        {10, [this] { window.resizeWithin(sizes); }},
        {6, [this] { window.hold(dice.pick(heldKeys), [this] { table[dice.below(4)].send(); }); }},
    };
};

TEST(CorvaneRandomInput, SeededStreamLeavesItRunningDrawingAndIdle) {
    e2e::RandomRun run("corvane", defaultSeed);
    e2e::App app(e2e::builtPath("corvane/corvane"), {}, e2e::builtPath("corvane"));
    e2e::RandomWindow window{run, app, app.window("Sorvex"), ""};
    ASSERT_FALSE(window.id.empty()) << app.err();
    Inputs inputs{window};

    const e2e::Sent sent = run.send(app, streamLength, inputs.table);
    ASSERT_NO_FATAL_FAILURE(run.expectRunningQuietAndIdle(app, sent));

    // Whatever the stream switched on, the quad scene at the normal size shows
    // the background inside a black border.
    app.resize(window.id, 512, 512);
    app.key(window.id, "F1");
    run.expectDrawn(app, window.id, 512, "corvane_random_after", "window");
    EXPECT_EQ(e2e::faultLines(app.err()), "");
}

}  // namespace
