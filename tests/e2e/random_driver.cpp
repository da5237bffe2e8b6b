/*
 * Drives a program with weighted random inputs drawn from one seeded stream, then checks that it
 * survived, went idle and still draws. The table's entries are callbacks, typically built on the
 * window helpers below, which append a line to the run's log and then pass the input to the App.
 * Windows hold references to the run, so they share its dice and log, and the order of draws
 * decides what a seed replays. The send step must come before the checks, since it measures the
 * idle time they judge and writes the log file they name.
 */
#include "random_driver.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <numeric>

namespace e2e {

RandomRun::RandomRun(const std::string& program, std::uint32_t fallbackSeed, std::source_location where)
    : dice(fallbackSeed),
      logPath_(artifactDir() + "/" + program + "_random_inputs.txt"),
      trace_(where.file_name(), static_cast<int>(where.line()), "seed " + std::to_string(dice.seed)) {
    std::cout << "seed " << dice.seed << " (SUITE_RANDOM_SEED=" << dice.seed << " replays it)" << std::endl;
    testing::Test::RecordProperty("seed", std::to_string(dice.seed));
}

void RandomRun::sendOne(const InputTable& table) {
    const int total = std::accumulate(table.begin(), table.end(), 0,
                                      [](int sum, const InputKind& kind) { return sum + kind.weight; });
    int roll = dice.below(total);
    // Walks the table, taking off each weight until the roll falls inside one. With weights 5, 3,
    // 2 a roll of 6 becomes 1 after the first entry and picks the second. An entry of weight 0 is
    // never picked, and the total must be positive.
    std::size_t kind = 0;
    while (roll >= table[kind].weight) roll -= table[kind++].weight;
    table[kind].send();
}

Sent RandomRun::send(App& app, int length, const InputTable& table, const std::function<bool()>& more,
                     const std::function<std::string()>& remark) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < length && app.running(); ++i) sendOne(table);
    if (more)
        while (app.running() && more()) {
        }
    const auto sent = Clock::now();
    Sent result;
    // Blocks until the program settles, for at most the default limit, and then for the measured
    // second, so the settling time below includes that second.
    result.idleCpu = app.cpuWhileIdle();
    result.sending = std::chrono::duration<double>(sent - start).count();
    result.settling = std::chrono::duration<double>(Clock::now() - sent).count();
    std::ofstream(logPath_) << log.str();
    testing::Test::RecordProperty("sending_seconds", std::to_string(result.sending));
    testing::Test::RecordProperty("settling_seconds", std::to_string(result.settling));
    if (remark) std::cout << remark();
    std::cout << "sending the inputs took " << result.sending << " s, settling after them " << result.settling
              << " s (idle checked in the last second); inputs in " << logPath_ << std::endl;
    return result;
}

void RandomRun::expectRunningQuietAndIdle(App& app, const Sent& sent) const {
    ASSERT_TRUE(app.running()) << "ended after the inputs in " << logPath_ << "\n" << app.err();
    EXPECT_EQ(faultLines(app.err()), "") << "inputs in " << logPath_;
    EXPECT_GE(sent.idleCpu, 0.0) << "the program ended while idling";
    EXPECT_LE(sent.idleCpu, 0.02) << "processor seconds used in one idle second";
}

void RandomRun::expectDrawn(App& app, const std::string& windowId, int width, const std::string& picture,
                            const std::string& what) const {
    // Saved before the checks so that a failure leaves the picture to look at. An empty capture
    // counts as uniform and fails too.
    const Picture shown = app.captureStable(windowId);
    savePng(shown, artifactDir() + "/" + picture + ".png");
    EXPECT_EQ(shown.width, width);
    EXPECT_FALSE(shown.uniform()) << "the " << what << " shows one colour only";
}

Point RandomWindow::somewhere(int beyond) {
    Point p;
    p.x = run.dice.below(width + beyond);
    p.y = run.dice.below(height + beyond);
    return p;
}

void RandomWindow::key(const std::string& keysym) {
    run.log << label << "key " << keysym << "\n";
    app.key(id, keysym);
}

void RandomWindow::click(int button, Point at, const std::string& modifier, int times) {
    run.log << label << "click " << button << " at " << at.x << " " << at.y << " ";
    if (times != 1) run.log << times << " times ";
    run.log << modifier << "\n";
    app.click(id, at.x, at.y, button, modifier, times);
}

void RandomWindow::drag(int button, Point from, Point to, int steps, const std::string& modifier) {
    run.log << label << "drag " << button << " from " << from.x << " " << from.y << " to " << to.x << " " << to.y
            << " in " << steps << " " << modifier << "\n";
    app.drag(id, from.x, from.y, to.x, to.y, modifier, button, steps);
}

void RandomWindow::resize(int newWidth, int newHeight) {
    // Later positions are drawn from the new size.
    width = newWidth;
    height = newHeight;
    run.log << label << "resize " << width << " x " << height << "\n";
    app.resize(id, width, height);
}

void RandomWindow::resizeWithin(const std::vector<SizeRange>& ranges) {
    const SizeRange& range = ranges[static_cast<std::size_t>(run.dice.below(static_cast<int>(ranges.size())))];
    // Drawn in separate statements because C++ leaves the order of evaluating call arguments open,
    // which could swap width and height between compilers for the same seed.
    const int w = run.dice.between(range.minWidth, range.maxWidth);
    const int h = run.dice.between(range.minHeight, range.maxHeight);
    resize(w, h);
}

void RandomWindow::hold(const std::string& keysym, const std::function<void()>& meanwhile) {
    run.log << label << "hold " << keysym << "\n";
    app.keyDown(id, keysym);
    meanwhile();
    run.log << label << "release " << keysym << "\n";
    app.keyUp(id, keysym);
}

}  // namespace e2e
