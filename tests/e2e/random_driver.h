// The seeded random-input runs of the programs: each program's test gives
// only its table of inputs and its checks; the seed, the log of what was sent,
// the weighted choice, the timing and the checks every run shares are here.
//
// The seed is printed; SUITE_RANDOM_SEED=<seed> replays a stream, and the
// inputs of every run are written to <program>_random_inputs.txt among the
// test artifacts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

// One kind of input, how often it comes (its share of the table's total
// weight) and how it is sent.
struct InputKind {
    int weight = 0;
    std::function<void()> send;
};
using InputTable = std::vector<InputKind>;

// How long the stream took and what the program did once it was sent.
struct Sent {
    double sending = 0;   // seconds to send every input
    double settling = 0;  // seconds until the program had finished with them
    double idleCpu = -1;  // processor seconds used in one idle second after that; -1 once ended
};

// One run: its dice and the log of every input, one a line.
class RandomRun {
public:
    // Seeds the dice from $SUITE_RANDOM_SEED, else from `fallbackSeed`; prints
    // the seed and how to replay it, and names it in every failure.
    RandomRun(const std::string& program, std::uint32_t fallbackSeed,
              std::source_location where = std::source_location::current());
    RandomRun(const RandomRun&) = delete;
    RandomRun& operator=(const RandomRun&) = delete;

    Dice dice;
    std::ostringstream log;

    // Logs an input sent by other means than the windows' own.
    void note(const std::string& line) { log << line << "\n"; }
    // Sends up to `length` inputs while the program runs, then calls `more`
    // until it returns false; lets the program settle, writes the log and
    // prints the times, after `remark` (read once everything was sent).
    Sent send(App& app, int length, const InputTable& table, const std::function<bool()>& more = {},
              const std::function<std::string()>& remark = {});
    // Fails unless the program still runs, reported no GL error and no
    // sanitizer finding, and idles. Call it in ASSERT_NO_FATAL_FAILURE.
    void expectRunningQuietAndIdle(App& app, const Sent& sent) const;
    // Fails unless the window's finished picture, saved among the artifacts
    // as <picture>.png, is `width` pixels wide and not all one colour.
    void expectDrawn(App& app, const std::string& windowId, int width, const std::string& picture,
                     const std::string& what) const;

private:
    // Picks one kind of input by weight and sends it.
    void sendOne(const InputTable& table);

    std::string logPath_;
    testing::ScopedTrace trace_;
};

// Where the pointer goes, in window pixels.
struct Point {
    int x = 0, y = 0;
};

// Window sizes a resize draws from: one range is chosen, then a width and a
// height within it (a range of one value draws nothing).
struct SizeRange {
    int minWidth, maxWidth, minHeight, maxHeight;
};

// A window under random input and its size as the stream last set it. Every
// input is logged under the window's label ("" for a program's only window).
struct RandomWindow {
    RandomRun& run;
    App& app;
    std::string id;
    std::string label;
    int width = 512, height = 512;

    // A pixel of the window, or up to `beyond` pixels past its right and
    // bottom edges (the pointer leaves it while a button is held).
    Point somewhere(int beyond = 0);
    void key(const std::string& keysym);
    void click(int button, Point at, const std::string& modifier, int times = 1);
    void drag(int button, Point from, Point to, int steps, const std::string& modifier);
    void resize(int newWidth, int newHeight);
    void resizeWithin(const std::vector<SizeRange>& ranges);
    // The key goes down, `meanwhile` sends something else, the key comes up.
    void hold(const std::string& keysym, const std::function<void()>& meanwhile);
};

}  // namespace e2e
