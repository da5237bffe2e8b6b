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

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

constexpr std::uint32_t defaultSeed = 1337;
// A few hundred inputs: each costs an xdotool call of 10 to 20 ms, drags and
// resizes a few times that, and the run must stay well under a minute.
constexpr int streamLength = 400;

const std::vector<std::string> boundKeys = {
    "space",        "1",         "2",         "3", "4", "B", "b", "d", "i", "l", "m", "n", "p", "t", "w", "bracketleft",
    "bracketright", "braceleft", "braceright"};
const std::vector<std::string> unboundKeys = {"x",      "q",      "0",   "5",         "9",      "Z",      "comma",
                                              "Escape", "Return", "Tab", "BackSpace", "Delete", "ctrl+c", "alt+w"};
const std::vector<std::string> boundSpecialKeys = {"F1",    "F2", "F3",   "F4",      "Left",
                                                   "Right", "Up", "Down", "Page_Up", "Page_Down"};
const std::vector<std::string> unboundSpecialKeys = {"F5", "F12", "Home", "End", "Insert", "KP_Begin"};
const std::vector<std::string> modifiers = {"", "", "shift", "ctrl", "shift+ctrl"};
const std::vector<std::string> heldKeys = {"shift", "ctrl", "alt", "w", "space"};

struct Stream {
    Stream(e2e::App& app, std::string id, e2e::Dice& dice) : app(app), id(std::move(id)), dice(dice) {}
    e2e::App& app;
    std::string id;
    e2e::Dice& dice;
    std::ostringstream log;  // every input, one a line
    int width = 512, height = 512;

    int x() { return dice.below(width); }
    int y() { return dice.below(height); }

    void key(const std::string& keysym) {
        log << "key " << keysym << "\n";
        app.key(id, keysym);
    }
    void click() {
        const int button = dice.between(1, 5), px = x(), py = y();
        const std::string& modifier = dice.pick(modifiers);
        log << "click " << button << " at " << px << " " << py << " " << modifier << "\n";
        app.click(id, px, py, button, modifier);
    }
    void drag() {
        const int button = dice.between(1, 3), x0 = x(), y0 = y(), steps = dice.between(1, 4);
        // The end may lie beyond the window: the pointer leaves it while held.
        const int x1 = dice.below(width + 100), y1 = dice.below(height + 100);
        const std::string& modifier = dice.pick(modifiers);
        log << "drag " << button << " from " << x0 << " " << y0 << " to " << x1 << " " << y1 << " in " << steps << " "
            << modifier << "\n";
        app.drag(id, x0, y0, x1, y1, modifier, button, steps);
    }
    void resize() {
        // Often below the 200-pixel border, often 1 x 1, sometimes large.
        switch (dice.below(4)) {
            case 0:
                width = height = 1;
                break;
            case 1:
                width = dice.between(1, 8);
                height = dice.between(1, 8);
                break;
            case 2:
                width = dice.between(1, 210);
                height = dice.between(1, 210);
                break;
            default:
                width = dice.between(150, 640);
                height = dice.between(150, 560);
                break;
        }
        log << "resize " << width << " x " << height << "\n";
        app.resize(id, width, height);
    }
    // A key goes down, something else happens, the key comes up.
    void hold() {
        const std::string& held = dice.pick(heldKeys);
        log << "hold " << held << "\n";
        app.keyDown(id, held);
        step(dice.below(4));
        log << "release " << held << "\n";
        app.keyUp(id, held);
    }

    void step(int kind) {
        switch (kind) {
            case 0:
                key(dice.pick(boundKeys));
                break;
            case 1:
                key(dice.pick(boundSpecialKeys));
                break;
            case 2:
                key(dice.chance(50) ? dice.pick(unboundKeys) : dice.pick(unboundSpecialKeys));
                break;
            case 3:
                click();
                break;
            case 4:
                drag();
                break;
            case 5:
                resize();
                break;
            default:
                hold();
                break;
        }
    }
    void next() {
        // Mostly keys, which is what the program reacts to.
        static const int weights[] = {40, 20, 8, 10, 6, 10, 6};
        int roll = dice.below(100), kind = 0;
        while (roll >= weights[kind]) roll -= weights[kind++];
        step(kind);
    }
};

TEST(CorvaneRandomInput, SeededStreamLeavesItRunningDrawingAndIdle) {
    e2e::Dice dice(defaultSeed);
    std::cout << "seed " << dice.seed << " (SUITE_RANDOM_SEED=" << dice.seed << " replays it)" << std::endl;
    RecordProperty("seed", std::to_string(dice.seed));
    SCOPED_TRACE("seed " + std::to_string(dice.seed));

    e2e::App app(e2e::builtPath("corvane/corvane"), {}, e2e::builtPath("corvane"));
    Stream run(app, app.window("Sorvex"), dice);
    ASSERT_FALSE(run.id.empty()) << app.err();
    const std::string logPath = e2e::artifactDir() + "/corvane_random_inputs.txt";

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < streamLength && app.running(); ++i) run.next();
    const auto sent = Clock::now();
    const double idleCpu = app.cpuWhileIdle();
    const double sending = std::chrono::duration<double>(sent - start).count();
    const double settling = std::chrono::duration<double>(Clock::now() - sent).count();
    std::ofstream(logPath) << run.log.str();
    RecordProperty("sending_seconds", std::to_string(sending));
    RecordProperty("settling_seconds", std::to_string(settling));
    std::cout << "sending the inputs took " << sending << " s, settling after them " << settling
              << " s (idle checked in the last second); inputs in " << logPath << std::endl;

    ASSERT_TRUE(app.running()) << "ended after the inputs in " << logPath << "\n" << app.err();
    EXPECT_EQ(e2e::faultLines(app.err()), "") << "inputs in " << logPath;
    EXPECT_GE(idleCpu, 0.0);
    EXPECT_LE(idleCpu, 0.02) << "processor seconds used in one idle second";

    // Whatever the stream switched on, the quad scene at the normal size shows
    // the background inside a black border.
    app.resize(run.id, 512, 512);
    app.key(run.id, "F1");
    const e2e::Picture picture = app.captureStable(run.id);
    e2e::savePng(picture, e2e::artifactDir() + "/corvane_random_after.png");
    EXPECT_EQ(picture.width, 512);
    EXPECT_FALSE(picture.uniform()) << "the window shows one colour only";
    EXPECT_EQ(e2e::faultLines(app.err()), "");
}

}  // namespace
