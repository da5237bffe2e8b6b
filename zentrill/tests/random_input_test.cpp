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

constexpr std::uint32_t defaultSeed = 512;
// Every click and bound key redraws the whole window before the next input is
// read, and each row is flushed to the screen on its own, so the window stays
// small (a frame of 128 x 128 cells costs a few hundredths of a second) and the
// stream a few hundred inputs long.
constexpr int streamLength = 300;
constexpr int largestSide = 128;

const std::vector<std::string> boundKeys = {"r", "R", "c", "C", "space"};
const std::vector<std::string> otherKeys = {"x",         "q",  "1",    "Escape",  "Return", "Tab",
                                            "BackSpace", "F1", "Left", "Page_Up", "ctrl+c", "alt+r"};
const std::vector<std::string> modifiers = {"", "", "shift", "ctrl", "shift+ctrl"};
const std::vector<std::string> heldKeys = {"shift", "ctrl", "r", "space"};

struct Stream {
    Stream(e2e::App& app, std::string id, e2e::Dice& dice) : app(app), id(std::move(id)), dice(dice) {}
    e2e::App& app;
    std::string id;
    e2e::Dice& dice;
    std::ostringstream log;  // every input, one a line
    int width = 512, height = 512;

    void key() {
        const std::string& k = dice.chance(60) ? dice.pick(boundKeys) : dice.pick(otherKeys);
        log << "key " << k << "\n";
        app.key(id, k);
    }
    void click() {
        // Mostly the zooming buttons, sometimes in runs.
        static const int buttons[] = {1, 1, 1, 3, 3, 2, 4, 5};
        const int button = buttons[dice.below(8)], times = dice.chance(30) ? dice.between(2, 8) : 1;
        const int x = dice.below(width), y = dice.below(height);
        const std::string& modifier = dice.pick(modifiers);
        log << "click " << button << " at " << x << " " << y << " " << times << " times " << modifier << "\n";
        app.click(id, x, y, button, modifier, times);
    }
    // Far enough in one direction to meet a zoom limit: single precision runs
    // out of cells after at most about 130 halvings, and the widest view is
    // reached after about 60 doublings. Clicks past a limit draw nothing.
    void dive() {
        const bool in = dice.chance(50);
        const int times = in ? dice.between(60, 140) : dice.between(40, 70);
        const int x = dice.below(width), y = dice.below(height);
        log << "dive: " << times << " " << (in ? "left" : "right") << " clicks at " << x << " " << y << "\n";
        app.click(id, x, y, in ? 1 : 3, "", times);
    }
    void drag() {
        const int button = dice.between(1, 3), x0 = dice.below(width), y0 = dice.below(height);
        const int x1 = dice.below(width + 100), y1 = dice.below(height + 100), steps = dice.between(1, 3);
        const std::string& modifier = dice.pick(modifiers);
        log << "drag " << button << " from " << x0 << " " << y0 << " to " << x1 << " " << y1 << " in " << steps << " "
            << modifier << "\n";
        app.drag(id, x0, y0, x1, y1, modifier, button, steps);
    }
    void resize() {
        switch (dice.below(3)) {
            case 0:
                width = height = 1;
                break;
            case 1:
                width = dice.between(1, 12);
                height = dice.between(1, 12);
                break;
            default:
                width = dice.between(13, largestSide);
                height = dice.between(13, largestSide);
                break;
        }
        log << "resize " << width << " x " << height << "\n";
        app.resize(id, width, height);
    }
    void hold() {
        const std::string& held = dice.pick(heldKeys);
        log << "hold " << held << "\n";
        app.keyDown(id, held);
        if (dice.chance(50)) {
            click();
        } else {
            key();
        }
        log << "release " << held << "\n";
        app.keyUp(id, held);
    }

    void next() {
        static const int weights[] = {30, 38, 10, 12, 7, 3};
        int roll = dice.below(100), kind = 0;
        while (roll >= weights[kind]) roll -= weights[kind++];
        switch (kind) {
            case 0:
                key();
                break;
            case 1:
                click();
                break;
            case 2:
                drag();
                break;
            case 3:
                resize();
                break;
            case 4:
                hold();
                break;
            default:
                dive();
                break;
        }
    }
};

int count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST(ZentrillRandomInput, SeededStreamLeavesItRunningDrawingAndIdle) {
    e2e::Dice dice(defaultSeed);
    std::cout << "seed " << dice.seed << " (SUITE_RANDOM_SEED=" << dice.seed << " replays it)" << std::endl;
    RecordProperty("seed", std::to_string(dice.seed));
    SCOPED_TRACE("seed " + std::to_string(dice.seed));

    e2e::App app(e2e::builtPath("zentrill/zentrill"));
    Stream stream(app, app.window("Quillon"), dice);
    ASSERT_FALSE(stream.id.empty()) << app.err();
    const std::string logPath = e2e::artifactDir() + "/zentrill_random_inputs.txt";

    // The first frame at 512 x 512 is the dearest; the stream starts small.
    stream.log << "resize 160 x 160\n";
    app.resize(stream.id, 160, 160);
    stream.width = stream.height = 160;

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < streamLength && app.running(); ++i) stream.next();
    const auto sent = Clock::now();
    const double idleCpu = app.cpuWhileIdle();
    const double sending = std::chrono::duration<double>(sent - start).count();
    const double settling = std::chrono::duration<double>(Clock::now() - sent).count();
    std::ofstream(logPath) << stream.log.str();
    RecordProperty("sending_seconds", std::to_string(sending));
    RecordProperty("settling_seconds", std::to_string(settling));
    std::cout << "zoom limits met: " << count(app.out(), "Zoom limit") << "; ";
    std::cout << "sending the inputs took " << sending << " s, settling after them " << settling
              << " s (idle checked in the last second); inputs in " << logPath << std::endl;

    ASSERT_TRUE(app.running()) << "ended after the inputs in " << logPath << "\n" << app.err();
    EXPECT_EQ(e2e::faultLines(app.err()), "") << "inputs in " << logPath;
    EXPECT_GE(idleCpu, 0.0);
    EXPECT_LE(idleCpu, 0.02) << "processor seconds used in one idle second";

    // The home view of whichever set is shown has both escaping and bounded
    // points.
    app.resize(stream.id, 256, 256);
    app.key(stream.id, "r");
    const e2e::Picture picture = app.captureStable(stream.id);
    e2e::savePng(picture, e2e::artifactDir() + "/zentrill_random_after.png");
    EXPECT_EQ(picture.width, 256);
    EXPECT_FALSE(picture.uniform()) << "the window shows one colour only";
    EXPECT_TRUE(app.running());
    EXPECT_EQ(e2e::faultLines(app.err()), "");
}

}  // namespace
