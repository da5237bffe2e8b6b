// The panel's frame scheduler without a window: which events each ImGui step
// gets, and how many frames a burst of events draws.
#include <gtest/gtest.h>

#include <ostream>

#include <bitset>
#include <string>
#include <vector>

#include "FrameScheduler.h"

namespace {

constexpr int ctrl = 2;  // GLUT_ACTIVE_CTRL
constexpr int backSpace = 8;

// ImGui as it reads its input, one step at a time: key and button states as
// they stand at the end of the step, a key or button acting when it is down
// now and was not at the end of the step before, and in a text field the
// step's characters first, then its keys.
struct ImGuiReading {
    std::bitset<keyTableSize> keys;
    bool left = false;
    std::string text;
    int presses = 0;  // steps in which the left button went down
    int clicks = 0;   // ... and came back up

    void step(const std::vector<InputEvent>& events) {
        const std::bitset<keyTableSize> before = keys;
        const bool leftBefore = left;
        for (const InputEvent& e : events) {
            if (e.kind == InputKind::Key) {
                const KeyEntries entries = keyEntries(e.code);
                for (int i = 0; i < entries.count; ++i) keys[entries.index[i]] = e.down;
            } else if (e.kind == InputKind::Text) {
                text += static_cast<char>(e.code);
            } else if (e.kind == InputKind::Button && e.code == 0) {
                left = e.down;
            }
        }
        if (keys[backSpace] && !before[backSpace] && !text.empty()) text.pop_back();
        if (left && !leftBefore) ++presses;
        if (!left && leftBefore) ++clicks;
    }
};

// The events GLUT's callbacks queue for one key typed and let go.
void typeKey(FrameScheduler& s, unsigned char key) {
    queueInput(s, keyChanged(key, true, 0));
    if (key >= 32) queueInput(s, textTyped(key, 0));
    queueInput(s, keyChanged(key, false, 0));
}

void click(FrameScheduler& s, int x, int y) {
    queueInput(s, pointerMoved(x, y));
    queueInput(s, buttonChanged(0, true, x, y, 0));
    queueInput(s, buttonChanged(0, false, x, y, 0));
}

// Draws frames as GLUT would while redisplays are posted; returns how many.
int drawUntilIdle(FrameScheduler& s, ImGuiReading& imgui) {
    int frames = 0;
    do {
        for (const auto& step : takeFrameSteps(s)) imgui.step(step);
        ++frames;
    } while (frameDrawn(s));
    return frames;
}

// "5", then "9" and BackSpace 24 times, then "0": 50 keys that leave "50" only
// when each is seen, in order. Typed fast, each key goes down before the one
// before it comes up.
TEST(KelvaraFrameScheduler, FiftyTypedKeysDrawOneFramePlusSettleFrames) {
    std::vector<unsigned char> keys = {'5'};
    for (int i = 0; i < 24; ++i) {
        keys.push_back('9');
        keys.push_back(backSpace);
    }
    keys.push_back('0');
    FrameScheduler s;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        queueInput(s, keyChanged(keys[i], true, 0));
        if (keys[i] >= 32) queueInput(s, textTyped(keys[i], 0));
        if (i > 0) queueInput(s, keyChanged(keys[i - 1], false, 0));
    }
    queueInput(s, keyChanged(keys.back(), false, 0));

    ImGuiReading imgui;
    const auto steps = takeFrameSteps(s);
    EXPECT_TRUE(s.queue.empty()) << "one frame takes the whole burst";
    for (const auto& step : steps) imgui.step(step);
    EXPECT_EQ(imgui.text, "50");
    int frames = 1;
    while (frameDrawn(s)) {
        for (const auto& step : takeFrameSteps(s)) EXPECT_TRUE(step.empty());
        ++frames;
    }
    EXPECT_EQ(frames, 1 + settleFrames);
}

TEST(KelvaraFrameScheduler, QuickClicksInOneBurstAreEachSeenPressed) {
    FrameScheduler s;
    click(s, 266, 17);
    const auto steps = takeFrameSteps(s);
    ASSERT_EQ(steps.size(), 3u);
    ImGuiReading imgui;
    imgui.step(steps[0]);
    EXPECT_FALSE(imgui.left) << "the press waits a step after the pointer moved";
    imgui.step(steps[1]);
    EXPECT_TRUE(imgui.left) << "the press is seen in a step of its own";
    imgui.step(steps[2]);
    EXPECT_FALSE(imgui.left);

    for (int i = 0; i < 5; ++i) click(s, 266, 17);
    ImGuiReading five;
    EXPECT_EQ(drawUntilIdle(s, five), 1 + settleFrames);
    EXPECT_EQ(five.presses, 5);
    EXPECT_EQ(five.clicks, 5);
}

TEST(KelvaraFrameScheduler, NothingQueuedDrawsOneUnchangedStep) {
    FrameScheduler s;
    const auto steps = takeFrameSteps(s);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].empty());
    EXPECT_FALSE(frameDrawn(s)) << "no change, no settle frames";
}

// Input during the settle frames queues before the next of them and starts
// the settling again.
TEST(KelvaraFrameScheduler, InputWhileSettlingStartsSettlingAgain) {
    FrameScheduler s;
    askForFrames(s);
    ImGuiReading imgui;
    for (const auto& step : takeFrameSteps(s)) imgui.step(step);
    ASSERT_TRUE(frameDrawn(s));
    ASSERT_TRUE(frameDrawn(s));
    typeKey(s, '7');
    EXPECT_EQ(drawUntilIdle(s, imgui), 1 + settleFrames);
    EXPECT_EQ(imgui.text, "7");
}

struct StepCase {
    std::string name;
    std::vector<InputEvent> events;
    std::vector<std::size_t> steps;  // the length of each step
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class KelvaraFrameSteps : public testing::TestWithParam<StepCase> {};

TEST_P(KelvaraFrameSteps, CutsWhereImGuiWouldLoseAChange) {
    FrameScheduler s;
    for (const InputEvent& e : GetParam().events) queueInput(s, e);
    std::vector<std::size_t> got;
    for (const auto& step : takeFrameSteps(s)) got.push_back(step.size());
    EXPECT_EQ(got, GetParam().steps);
}

InputEvent down(int button) { return buttonChanged(button, true, 10, 10, 0); }
InputEvent up(int button) { return buttonChanged(button, false, 10, 10, 0); }
InputEvent key(int code, bool isDown, int modifiers = 0) { return keyChanged(code, isDown, modifiers); }
InputEvent text(char c) { return textTyped(c, 0); }

INSTANTIATE_TEST_SUITE_P(
    Cases, KelvaraFrameSteps,
    testing::Values(StepCase{"press_and_release", {down(0), up(0)}, {1, 1}},
                    StepCase{"motions_share_a_step", {pointerMoved(1, 1), pointerMoved(2, 2), pointerMoved(3, 3)}, {3}},
                    // The press is seen where it happened, the drag after it, and the
                    // drag's last motion before the release.
                    StepCase{"drag", {down(0), pointerMoved(20, 10), pointerMoved(30, 10), up(0)}, {1, 2, 1}},
                    StepCase{"two_buttons_share_a_step", {down(0), down(1), up(0)}, {2, 1}},
                    StepCase{"wheel_then_press", {wheelTurned(1, 5, 5), wheelTurned(-1, 5, 5), down(0)}, {2, 1}},
                    StepCase{"leave_after_release", {down(0), up(0), pointerLeft()}, {1, 1, 1}},
                    StepCase{"different_keys_share_a_step", {key('x', true), key('y', true), key('x', false)}, {2, 1}},
                    // A letter sets both its cases; Ctrl+letter sets the letter too.
                    StepCase{"letter_cases_are_one_key", {key('a', true), key('A', false)}, {1, 1}},
                    StepCase{"ctrl_letter_is_the_letter", {key(1, true, ctrl), key('a', false, ctrl)}, {1, 1}},
                    StepCase{"characters_share_a_step", {text('1'), text('2'), text('3')}, {3}},
                    // A key before characters acts first (BackSpace, then the new
                    // digits); a key after characters acts after them.
                    StepCase{"key_then_characters", {key(backSpace, true), text('4'), text('2')}, {1, 2}},
                    StepCase{"characters_then_key", {text('4'), text('2'), key(backSpace, true)}, {2, 1}},
                    StepCase{
                        "modifiers_change", {key('x', true, 0), key('y', true, ctrl), key('z', true, ctrl)}, {1, 2}},
                    StepCase{"special_keys_share_a_step", {key(256 + 100, true), key(256 + 102, true)}, {2}},
                    StepCase{"keys_beyond_the_table_never_block", {key(600, true), key(600, false)}, {2}}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(KelvaraFrameScheduler, KeyEntriesFollowImGuisGlutBackend) {
    struct Case {
        int code;
        std::vector<int> entries;
    };
    for (const Case& c : std::vector<Case>{{'q', {'q', 'Q'}},
                                           {'Q', {'Q', 'q'}},
                                           {3, {3, 'c', 'C'}},
                                           {'5', {'5'}},
                                           {256 + 101, {357}},
                                           {keyTableSize, {}},
                                           {-1, {}}}) {
        const KeyEntries got = keyEntries(c.code);
        EXPECT_EQ(std::vector<int>(got.index, got.index + got.count), c.entries) << "code " << c.code;
    }
}

}  // namespace
