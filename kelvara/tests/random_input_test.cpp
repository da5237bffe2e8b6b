// kelvara under a long seeded stream of what a user can give it: in the
// viewer every key it binds and some it does not, clicks of each button and
// drags with Shift and Ctrl; in the panel odd values typed into every field
// ("1e39", "nan", "inf", "-0", "abc", empty text, long digit strings), step
// clicks, grip drags, the wheel and editing keys; keys pressed in one window
// and released in the other; and both windows resized down to 1 x 1 and back
// up. Afterwards it must still run, have reported no GL error and no sanitizer
// finding, still draw both windows, and idle.
//
// The seed is printed; SUITE_RANDOM_SEED=<seed> replays a stream, and the
// inputs of every run are written to kelvara_random_inputs.txt among the test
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

constexpr std::uint32_t defaultSeed = 2024;
// Each input costs an xdotool call of 10 to 20 ms, typing a few ms a key, and
// the run must stay well under a minute.
constexpr int streamLength = 250;

// The panel's layout at its own size: rows 23 pixels apart, the text field,
// then "-", "+" and the drag grip "<>".
constexpr int panelWidth = 316, panelHeight = 154;
const char* const fieldNames[] = {"Translate X", "Translate Y", "Rotation", "Scale X", "Scale Y", "Skew"};
int rowY(int row) { return 17 + 23 * row; }
constexpr int fieldX = 150, minusX = 243, plusX = 266, gripX = 295;

// What a user may type into a field, the hostile values first.
const std::vector<std::string> oddValues = {"1e39",
                                            "-1e39",
                                            "nan",
                                            "inf",
                                            "-inf",
                                            "-0",
                                            "abc",
                                            "",
                                            std::string(60, '9'),
                                            "-" + std::string(45, '1'),
                                            "0." + std::string(50, '0') + "1",
                                            "1e-45",
                                            "3.4028236e38",
                                            "12abc",
                                            "-",
                                            ".",
                                            "e5",
                                            "0x1p4",
                                            " 7 ",
                                            "+-1"};
const std::vector<std::string> typingEnds = {"Return", "Return", "Tab", "Escape", "KP_Enter", "", "viewer"};

const std::vector<std::string> viewerBoundKeys = {"1", "2", "3", "4", "5", "6", "7", "8", "r", "R"};
const std::vector<std::string> viewerOtherKeys = {"9", "0", "x", "space", "Escape", "Return", "F1", "Left", "ctrl+r"};
const std::vector<std::string> panelKeys = {"Tab",    "shift+Tab", "Up",        "Down",   "Left",   "Right",
                                            "Return", "Escape",    "BackSpace", "Delete", "Home",   "End",
                                            "ctrl+a", "ctrl+z",    "ctrl+y",    "ctrl+x", "ctrl+c", "ctrl+v",
                                            "minus",  "period",    "e",         "9",      "space",  "F1"};
const std::vector<std::string> heldKeys = {"a", "shift", "ctrl", "BackSpace", "Left", "1"};
const std::vector<std::string> modifiers = {"", "", "shift", "ctrl", "shift+ctrl"};

struct Stream {
    Stream(e2e::App& app, std::string viewer, std::string panel, e2e::Dice& dice)
        : app(app), viewer(std::move(viewer)), panel(std::move(panel)), dice(dice) {
        // Every odd value goes into two fields, three rows apart, in an order of
        // the seed's choosing; the stream takes them one by one.
        for (int v = 0; v < static_cast<int>(oddValues.size()); ++v) {
            typing.emplace_back(v % 6, oddValues[v]);
            typing.emplace_back((v + 3) % 6, oddValues[v]);
        }
        for (int i = static_cast<int>(typing.size()) - 1; i > 0; --i) std::swap(typing[i], typing[dice.below(i + 1)]);
    }

    e2e::App& app;
    std::string viewer, panel;
    e2e::Dice& dice;
    std::ostringstream log;  // every input, one a line
    int viewerWidth = 512, viewerHeight = 512;
    int panelW = panelWidth, panelH = panelHeight;
    std::vector<std::pair<int, std::string>> typing;  // (row, text) still to type
    std::size_t typed = 0;

    // Controls are only where the layout puts them when the panel has its size.
    void panelWhole() {
        if (panelW >= panelWidth && panelH >= panelHeight) return;
        resizePanel(panelWidth, panelHeight);
    }
    void resizePanel(int w, int h) {
        panelW = w;
        panelH = h;
        log << "panel resize " << w << " x " << h << "\n";
        app.resize(panel, w, h);
    }

    void viewerKey() {
        const std::string& k = dice.chance(70) ? dice.pick(viewerBoundKeys) : dice.pick(viewerOtherKeys);
        log << "viewer key " << k << "\n";
        app.key(viewer, k);
    }
    void viewerClick() {
        const int button = dice.between(1, 5), x = dice.below(viewerWidth), y = dice.below(viewerHeight);
        const std::string& modifier = dice.pick(modifiers);
        log << "viewer click " << button << " at " << x << " " << y << " " << modifier << "\n";
        app.click(viewer, x, y, button, modifier);
    }
    void viewerDrag() {
        static const int buttons[] = {1, 1, 1, 2, 3};
        const int button = buttons[dice.below(5)];
        const std::string& modifier = dice.pick(modifiers);
        const int x0 = dice.below(viewerWidth), y0 = dice.below(viewerHeight);
        if (button == 1 && modifier == "ctrl") {
            // A zoom goes there and back in the same steps, so the view keeps
            // about its size and the pictures at the end are still readable.
            const int x1 = dice.below(viewerWidth), y1 = dice.below(viewerHeight), steps = dice.between(1, 2);
            log << "viewer zoom from " << x0 << " " << y0 << " to " << x1 << " " << y1 << " and back in " << steps
                << "\n";
            app.drag(viewer, x0, y0, x1, y1, modifier, button, steps);
            app.drag(viewer, x1, y1, x0, y0, modifier, button, steps);
            return;
        }
        // The end may lie beyond the window: the pointer leaves it while held.
        const int x1 = dice.below(viewerWidth + 100), y1 = dice.below(viewerHeight + 100);
        const int steps = dice.between(1, 4);
        log << "viewer drag " << button << " from " << x0 << " " << y0 << " to " << x1 << " " << y1 << " in " << steps
            << " " << modifier << "\n";
        app.drag(viewer, x0, y0, x1, y1, modifier, button, steps);
    }
    void viewerResize() {
        // The panel sits at x = 600; the viewer stays clear of it.
        switch (dice.below(3)) {
            case 0:
                viewerWidth = viewerHeight = 1;
                break;
            case 1:
                viewerWidth = dice.between(1, 40);
                viewerHeight = dice.between(1, 40);
                break;
            default:
                viewerWidth = dice.between(100, 590);
                viewerHeight = dice.between(100, 600);
                break;
        }
        log << "viewer resize " << viewerWidth << " x " << viewerHeight << "\n";
        app.resize(viewer, viewerWidth, viewerHeight);
    }

    void typeValue() {
        panelWhole();
        std::pair<int, std::string> entry;
        if (typed < typing.size()) {
            entry = typing[typed++];
        } else {
            entry = {dice.below(6), dice.pick(oddValues)};
        }
        const auto& [row, text] = entry;
        const std::string& end = dice.pick(typingEnds);
        log << "type \"" << text << "\" into " << fieldNames[row] << ", then " << (end.empty() ? "nothing" : end)
            << "\n";
        // Click into the field and select what it holds, as a user replaces a value.
        app.xdotool("mousemove --window " + panel + " " + std::to_string(fieldX) + " " + std::to_string(rowY(row)) +
                    " click 1 sleep 0.05 key ctrl+a");
        if (text.empty()) {
            app.xdotool("key BackSpace");
        } else {
            app.type(text);
        }
        if (end == "viewer") {
            app.click(viewer, dice.below(viewerWidth), dice.below(viewerHeight));
        } else if (!end.empty()) {
            app.xdotool("key " + end);
        }
    }
    void stepClicks() {
        panelWhole();
        const int row = dice.below(6), times = dice.between(1, 6);
        const bool plus = dice.chance(50);
        const std::string modifier = dice.chance(25) ? "ctrl" : "";
        log << (plus ? "+" : "-") << " of " << fieldNames[row] << " " << times << " times " << modifier << "\n";
        app.click(panel, plus ? plusX : minusX, rowY(row), 1, modifier, times);
    }
    void gripDrag() {
        panelWhole();
        const int row = dice.below(6), dx = dice.between(-150, 150), dy = dice.between(-30, 30);
        const int steps = dice.between(1, 4);
        log << "grip of " << fieldNames[row] << " dragged " << dx << " " << dy << " in " << steps << "\n";
        app.drag(panel, gripX, rowY(row), gripX + dx, rowY(row) + dy, "", 1, steps);
    }
    void wheel() {
        panelWhole();
        const int row = dice.below(6), button = dice.between(4, 5);
        const std::string& modifier = dice.pick(modifiers);
        log << "wheel " << button << " over " << fieldNames[row] << " " << modifier << "\n";
        app.click(panel, fieldX, rowY(row), button, modifier);
    }
    void panelKey() {
        const std::string& k = dice.pick(panelKeys);
        log << "panel key " << k << "\n";
        app.key(panel, k);
    }
    void panelResize() {
        switch (dice.below(3)) {
            case 0:
                resizePanel(1, 1);
                break;
            case 1:
                resizePanel(dice.between(1, 120), dice.between(1, 60));
                break;
            default:
                resizePanel(dice.between(panelWidth, 900), dice.between(panelHeight, 500));
                break;
        }
    }
    // Pressed in one window, released in the other: neither sees both.
    void heldAcross() {
        const std::string& k = dice.pick(heldKeys);
        const bool fromPanel = dice.chance(50);
        log << "hold " << k << " in the " << (fromPanel ? "panel" : "viewer") << ", release it in the other\n";
        app.keyDown(fromPanel ? panel : viewer, k);
        app.keyUp(fromPanel ? viewer : panel, k);
    }

    void next() {
        static const int weights[] = {16, 8, 10, 5, 16, 12, 6, 4, 9, 5, 5};
        int roll = dice.below(96), kind = 0;
        while (roll >= weights[kind]) roll -= weights[kind++];
        switch (kind) {
            case 0:
                viewerKey();
                break;
            case 1:
                viewerClick();
                break;
            case 2:
                viewerDrag();
                break;
            case 3:
                viewerResize();
                break;
            case 4:
                typeValue();
                break;
            case 5:
                stepClicks();
                break;
            case 6:
                gripDrag();
                break;
            case 7:
                wheel();
                break;
            case 8:
                panelKey();
                break;
            case 9:
                panelResize();
                break;
            default:
                heldAcross();
                break;
        }
    }
};

TEST(KelvaraRandomInput, SeededStreamLeavesItRunningDrawingAndIdle) {
    e2e::Dice dice(defaultSeed);
    std::cout << "seed " << dice.seed << " (SUITE_RANDOM_SEED=" << dice.seed << " replays it)" << std::endl;
    RecordProperty("seed", std::to_string(dice.seed));
    SCOPED_TRACE("seed " + std::to_string(dice.seed));

    std::vector<std::string> images;
    for (const char* name : {"sunset", "checker", "rings", "stripes"})
        images.push_back(e2e::builtPath(std::string("kelvara/samples/") + name + ".ppm"));
    e2e::App app(e2e::builtPath("kelvara/kelvara"), images, e2e::builtPath("kelvara"));
    const std::string viewer = app.window("Kelvara", 0, 0);
    ASSERT_FALSE(viewer.empty()) << app.out() << app.err();
    const std::string panel = app.window("Transform parameters", 600, 0);
    ASSERT_FALSE(panel.empty());
    Stream stream(app, viewer, panel, dice);
    const std::string logPath = e2e::artifactDir() + "/kelvara_random_inputs.txt";

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < streamLength && app.running(); ++i) stream.next();
    // Values the stream had no turn for are typed now, so every one is tried.
    while (stream.typed < stream.typing.size() && app.running()) stream.typeValue();
    const auto sent = Clock::now();
    const double idleCpu = app.cpuWhileIdle();
    const double sending = std::chrono::duration<double>(sent - start).count();
    const double settling = std::chrono::duration<double>(Clock::now() - sent).count();
    std::ofstream(logPath) << stream.log.str();
    RecordProperty("sending_seconds", std::to_string(sending));
    RecordProperty("settling_seconds", std::to_string(settling));
    std::cout << "sending the inputs took " << sending << " s, settling after them " << settling
              << " s (idle checked in the last second); inputs in " << logPath << std::endl;

    ASSERT_TRUE(app.running()) << "ended after the inputs in " << logPath << "\n" << app.err();
    EXPECT_EQ(e2e::faultLines(app.err()), "") << "inputs in " << logPath;
    EXPECT_GE(idleCpu, 0.0);
    EXPECT_LE(idleCpu, 0.02) << "processor seconds used in one idle second";

    // Every image back at the origin and the view's corner there too: the
    // viewer shows pictures, the panel its fields.
    app.resize(viewer, 512, 512);
    app.resize(panel, panelWidth, panelHeight);
    for (const char* k : {"1", "r", "2", "r", "3", "r", "4", "r", "R"}) app.key(viewer, k);
    const e2e::Picture shown = app.captureStable(viewer);
    EXPECT_EQ(shown.width, 512);
    EXPECT_FALSE(shown.uniform()) << "the viewer shows one colour only";
    const e2e::Picture fields = app.captureStable(panel);
    e2e::savePng(shown, e2e::artifactDir() + "/kelvara_random_viewer.png");
    e2e::savePng(fields, e2e::artifactDir() + "/kelvara_random_panel.png");
    EXPECT_EQ(fields.width, panelWidth);
    EXPECT_FALSE(fields.uniform()) << "the panel shows one colour only";
    EXPECT_TRUE(app.running());
    EXPECT_EQ(e2e::faultLines(app.err()), "");
}

}  // namespace
