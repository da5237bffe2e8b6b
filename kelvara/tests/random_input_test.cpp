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

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Keys.h"
#include "harness.h"
#include "random_driver.h"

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
// Not Escape: it ends the program, in the panel as in the viewer.
const std::vector<std::string> typingEnds = {"Return", "Return", "Tab", "KP_Enter", "", "viewer"};

// The X keysym that types a key of the viewer's table. A key this does not
// know is named "" and fails the test below, so a key added later is pressed
// too. The keys that end the program are left out.
std::vector<std::string> viewerKeysOfTable() {
    std::vector<std::string> keys;
    for (const KeyBinding& b : keyBindings()) {
        if (endsProgram(b.key)) continue;
        const bool letterOrDigit =
            (b.key >= 'a' && b.key <= 'z') || (b.key >= 'A' && b.key <= 'Z') || (b.key >= '0' && b.key <= '9');
        keys.push_back(b.key == '\t' ? "Tab" : letterOrDigit ? std::string(1, static_cast<char>(b.key)) : "");
    }
    return keys;
}

const std::vector<std::string> viewerBoundKeys = viewerKeysOfTable();
const std::vector<std::string> viewerOtherKeys = {"9", "0", "x", "space", "Return", "F1", "Left", "ctrl+r"};
const std::vector<std::string> panelKeys = {"Tab",    "shift+Tab", "Up",        "Down",   "Left",   "Right",
                                            "Return", "KP_Enter",  "BackSpace", "Delete", "Home",   "End",
                                            "ctrl+a", "ctrl+z",    "ctrl+y",    "ctrl+x", "ctrl+c", "ctrl+v",
                                            "minus",  "period",    "e",         "9",      "space",  "F1"};
const std::vector<std::string> heldKeys = {"a", "shift", "ctrl", "BackSpace", "Left", "1"};
const std::vector<std::string> modifiers = {"", "", "shift", "ctrl", "shift+ctrl"};
// The panel sits at x = 600; the viewer stays clear of it.
const std::vector<e2e::SizeRange> viewerSizes = {{1, 1, 1, 1}, {1, 40, 1, 40}, {100, 590, 100, 600}};
const std::vector<e2e::SizeRange> panelSizes = {{1, 1, 1, 1}, {1, 120, 1, 60}, {panelWidth, 900, panelHeight, 500}};

struct Inputs {
    Inputs(e2e::RandomWindow& viewer, e2e::RandomWindow& panel) : viewer(viewer), panel(panel), dice(viewer.run.dice) {
        // Every odd value goes into two fields, three rows apart, in an order of
        // the seed's choosing; the stream takes them one by one.
        for (int v = 0; v < static_cast<int>(oddValues.size()); ++v) {
            typing.emplace_back(v % 6, oddValues[v]);
            typing.emplace_back((v + 3) % 6, oddValues[v]);
        }
        for (int i = static_cast<int>(typing.size()) - 1; i > 0; --i) std::swap(typing[i], typing[dice.below(i + 1)]);
    }

    e2e::RandomWindow& viewer;
    e2e::RandomWindow& panel;
    e2e::Dice& dice;
    std::vector<std::pair<int, std::string>> typing;  // (row, text) still to type
    std::size_t typed = 0;

    void note(const std::string& line) { viewer.run.note(line); }
    // Controls are only where the layout puts them when the panel has its size.
    void panelWhole() {
        if (panel.width >= panelWidth && panel.height >= panelHeight) return;
        panel.resize(panelWidth, panelHeight);
    }

    void viewerDrag() {
        static const int buttons[] = {1, 1, 1, 2, 3};
        const int button = buttons[dice.below(5)];
        const std::string& modifier = dice.pick(modifiers);
        const e2e::Point from = viewer.somewhere();
        if (button == 1 && modifier == "ctrl") {
            // A zoom goes there and back in the same steps, so the view keeps
            // about its size and the pictures at the end are still readable.
            const e2e::Point to = viewer.somewhere();
            const int steps = dice.between(1, 2);
            note("viewer zoom from " + std::to_string(from.x) + " " + std::to_string(from.y) + " to " +
                 std::to_string(to.x) + " " + std::to_string(to.y) + " and back in " + std::to_string(steps));
            viewer.app.drag(viewer.id, from.x, from.y, to.x, to.y, modifier, button, steps);
            viewer.app.drag(viewer.id, to.x, to.y, from.x, from.y, modifier, button, steps);
            return;
        }
        const e2e::Point to = viewer.somewhere(100);
        viewer.drag(button, from, to, dice.between(1, 4), modifier);
    }

    // Values the stream had no turn for are typed at its end, so every one is tried.
    bool typeUntried() {
        if (typed >= typing.size()) return false;
        typeValue();
        return true;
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
        note("type \"" + text + "\" into " + fieldNames[row] + ", then " + (end.empty() ? "nothing" : end));
        // Click into the field and select what it holds, as a user replaces a value.
        panel.app.xdotool("mousemove --window " + panel.id + " " + std::to_string(fieldX) + " " +
                          std::to_string(rowY(row)) + " click 1 sleep 0.05 key ctrl+a");
        if (text.empty()) {
            panel.app.xdotool("key BackSpace");
        } else {
            panel.app.type(text);
        }
        if (end == "viewer") {
            const e2e::Point at = viewer.somewhere();
            viewer.app.click(viewer.id, at.x, at.y);
        } else if (!end.empty()) {
            panel.app.xdotool("key " + end);
        }
    }
    void stepClicks() {
        panelWhole();
        const int row = dice.below(6), times = dice.between(1, 6);
        const bool plus = dice.chance(50);
        const std::string modifier = dice.chance(25) ? "ctrl" : "";
        note(std::string(plus ? "+" : "-") + " of " + fieldNames[row] + " " + std::to_string(times) + " times " +
             modifier);
        panel.app.click(panel.id, plus ? plusX : minusX, rowY(row), 1, modifier, times);
    }
    void gripDrag() {
        panelWhole();
        const int row = dice.below(6), dx = dice.between(-150, 150), dy = dice.between(-30, 30);
        const int steps = dice.between(1, 4);
        note(std::string("grip of ") + fieldNames[row] + " dragged " + std::to_string(dx) + " " + std::to_string(dy) +
             " in " + std::to_string(steps));
        panel.app.drag(panel.id, gripX, rowY(row), gripX + dx, rowY(row) + dy, "", 1, steps);
    }
    void wheel() {
        panelWhole();
        const int row = dice.below(6), button = dice.between(4, 5);
        const std::string& modifier = dice.pick(modifiers);
        note("wheel " + std::to_string(button) + " over " + fieldNames[row] + " " + modifier);
        panel.app.click(panel.id, fieldX, rowY(row), button, modifier);
    }
    // Pressed in one window, released in the other: neither sees both.
    void heldAcross() {
        const std::string& k = dice.pick(heldKeys);
        const bool fromPanel = dice.chance(50);
        note("hold " + k + " in the " + (fromPanel ? "panel" : "viewer") + ", release it in the other");
        viewer.app.keyDown(fromPanel ? panel.id : viewer.id, k);
        viewer.app.keyUp(fromPanel ? viewer.id : panel.id, k);
    }

    const e2e::InputTable table = {
        {16, [this] { viewer.key(dice.chance(70) ? dice.pick(viewerBoundKeys) : dice.pick(viewerOtherKeys)); }},
        {8,
         [this] {
             const int button = dice.between(1, 5);
             const e2e::Point at = viewer.somewhere();
             viewer.click(button, at, dice.pick(modifiers));
         }},
        {10, [this] { viewerDrag(); }},
        {5, [this] { viewer.resizeWithin(viewerSizes); }},
        {16, [this] { typeValue(); }},
        {12, [this] { stepClicks(); }},
        {6, [this] { gripDrag(); }},
        {4, [this] { wheel(); }},
        {9, [this] { panel.key(dice.pick(panelKeys)); }},
        {5, [this] { panel.resizeWithin(panelSizes); }},
        {5, [this] { heldAcross(); }},
    };
};

TEST(KelvaraRandomInput, SeededStreamLeavesItRunningDrawingAndIdle) {
    for (const std::string& k : viewerBoundKeys) ASSERT_FALSE(k.empty()) << "a key of the table has no keysym here";
    e2e::RandomRun run("kelvara", defaultSeed);
    std::vector<std::string> images;
    for (const char* name : {"sunset", "checker", "rings", "stripes"})
        images.push_back(e2e::builtPath(std::string("kelvara/samples/") + name + ".ppm"));
    e2e::App app(e2e::builtPath("kelvara/kelvara"), images, e2e::builtPath("kelvara"));
    e2e::RandomWindow viewer{run, app, app.window("Kelvara", 0, 0), "viewer "};
    ASSERT_FALSE(viewer.id.empty()) << app.out() << app.err();
    e2e::RandomWindow panel{run, app, app.window("Transform parameters", 600, 0), "panel ", panelWidth, panelHeight};
    ASSERT_FALSE(panel.id.empty());
    Inputs inputs(viewer, panel);

    const e2e::Sent sent = run.send(app, streamLength, inputs.table, [&] { return inputs.typeUntried(); });
    ASSERT_NO_FATAL_FAILURE(run.expectRunningQuietAndIdle(app, sent));

    // Every image back at the origin and the view's corner there too: the
    // viewer shows pictures, the panel its fields.
    app.resize(viewer.id, 512, 512);
    app.resize(panel.id, panelWidth, panelHeight);
    for (const char* k : {"1", "r", "2", "r", "3", "r", "4", "r", "R"}) app.key(viewer.id, k);
    run.expectDrawn(app, viewer.id, 512, "kelvara_random_viewer", "viewer");
    run.expectDrawn(app, panel.id, panelWidth, "kelvara_random_panel", "panel");
    EXPECT_TRUE(app.running());
    EXPECT_EQ(e2e::faultLines(app.err()), "");
}

}  // namespace
