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
#include <map>
#include <string>
#include <vector>

#include "CorvaneState.h"
#include "harness.h"
#include "random_driver.h"

namespace {

constexpr std::uint32_t defaultSeed = 1337;
// A few hundred inputs: each costs an xdotool call of 10 to 20 ms, drags and
// resizes a few times that, and the run must stay well under a minute.
constexpr int streamLength = 400;

// The X keysym that types a key of the table. A key this does not know is
// named "" and fails the test below, so a key added later is pressed too.
std::string keysymOf(const KeyBinding& b) {
    static const std::map<int, std::string> special = {
        {specialKey::F1, "F1"},          {specialKey::F2, "F2"},
        {specialKey::F3, "F3"},          {specialKey::F4, "F4"},
        {specialKey::Left, "Left"},      {specialKey::Right, "Right"},
        {specialKey::Up, "Up"},          {specialKey::Down, "Down"},
        {specialKey::PageUp, "Page_Up"}, {specialKey::PageDown, "Page_Down"},
        {specialKey::Home, "Home"}};
    static const std::map<int, std::string> punctuation = {{' ', "space"},       {'?', "question"},
                                                           {'[', "bracketleft"}, {']', "bracketright"},
                                                           {'{', "braceleft"},   {'}', "braceright"}};
    const auto& names = b.special ? special : punctuation;
    if (const auto it = names.find(b.key); it != names.end()) return it->second;
    const bool letterOrDigit =
        (b.key >= 'a' && b.key <= 'z') || (b.key >= 'A' && b.key <= 'Z') || (b.key >= '0' && b.key <= '9');
    return !b.special && letterOrDigit ? std::string(1, static_cast<char>(b.key)) : "";
}

// Keys of the table the stream leaves out, each for its reason.
bool leftOut(const KeyBinding& b) {
    if (b.special) return false;
    if (b.key == 'q' || b.key == 27) return true;  // they end the program
    return b.key == 's';                           // saving writes files into the working directory, the build's
}

std::vector<std::string> keysOfTable(bool special) {
    std::vector<std::string> keys;
    for (const KeyBinding& b : keyBindings())
        if (b.special == special && !leftOut(b)) keys.push_back(keysymOf(b));
    return keys;
}

const std::vector<std::string> boundKeys = keysOfTable(false);
const std::vector<std::string> unboundKeys = {"x",      "Q",   "0",         "5",      "9",      "Z",    "comma",
                                              "Return", "Tab", "BackSpace", "Delete", "ctrl+c", "alt+w"};
const std::vector<std::string> boundSpecialKeys = keysOfTable(true);
const std::vector<std::string> unboundSpecialKeys = {"F5", "F12", "End", "Insert", "KP_Begin"};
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
    for (const std::vector<std::string>* keys : {&boundKeys, &boundSpecialKeys})
        for (const std::string& k : *keys) ASSERT_NE(k, "") << "a key of the table has no keysym here";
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
