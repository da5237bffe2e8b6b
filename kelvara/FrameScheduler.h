// When the panel draws, and in which ImGui step each of its input events is
// seen.
//
// ImGui reads the mouse buttons and the keys once per step (one NewFrame to
// EndFrame), so a press and a release of one button inside a step cancel out,
// and in a text field the keys of a step act after its typed characters. The
// panel's callbacks therefore only queue their events; a drawn frame cuts the
// queue into steps, each the longest run from the front in which ImGui still
// sees every change in the order it came, runs them all and draws only the
// last. A step costs microseconds, a drawn frame milliseconds: a burst of
// events costs one drawn frame, however many steps it needs.
//
// After a change a few more frames are drawn (ImGui settles hover and focus a
// frame late). They are posted one at a time as redisplays, so input that
// comes meanwhile is queued before the next of them.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

enum class InputKind { Pointer, Button, Wheel, Key, Text, Leave };

// The event carries no modifier state (pointer motion, leaving the window).
constexpr int noModifiers = -1;

struct InputEvent {
    InputKind kind = InputKind::Pointer;
    int x = 0;  // Pointer, Button, Wheel: window pixel, y down
    int y = 0;
    // Button: ImGui's button (0 left, 1 right, 2 middle). Key: the GLUT
    // character, or 256 + the GLUT special key. Text: the character. Wheel:
    // +1 or -1.
    int code = 0;
    bool down = false;            // Button, Key
    int modifiers = noModifiers;  // glutGetModifiers() at the event
};

InputEvent pointerMoved(int x, int y);
InputEvent pointerLeft();
InputEvent buttonChanged(int button, bool down, int x, int y, int modifiers);
InputEvent wheelTurned(int direction, int x, int y);
InputEvent keyChanged(int code, bool down, int modifiers);
InputEvent textTyped(int character, int modifiers);

// ImGui's key table has this many entries.
constexpr int keyTableSize = 512;

// The entries of ImGui's key table that a key event sets, as ImGui's GLUT
// backend maps them: a letter sets its lower and upper case, Ctrl+letter
// (GLUT's 1 to 26) sets its code and both cases of the letter. Codes outside
// the table set nothing (count 0).
struct KeyEntries {
    int count = 0;
    int index[3] = {};
};
KeyEntries keyEntries(int code);

constexpr int settleFrames = 3;

struct FrameScheduler {
    std::deque<InputEvent> queue;  // come, not yet seen by ImGui
    int settleLeft = 0;            // frames still to draw after the last change
};

// An input event of the panel. The caller posts a redisplay; GLUT folds the
// posts of a burst into one.
void queueInput(FrameScheduler& scheduler, const InputEvent& event);
// What the panel shows changed without input (values synced, new size).
void askForFrames(FrameScheduler& scheduler);
// How many events from the front of the queue make the next step: at least
// one when the queue holds any.
std::size_t nextStepLength(const std::deque<InputEvent>& queue);
// The steps of the frame about to be drawn, in order, taking every queued
// event; one empty step when none is queued.
std::vector<std::vector<InputEvent>> takeFrameSteps(FrameScheduler& scheduler);
// Called after a frame is drawn: true when another must be posted.
bool frameDrawn(FrameScheduler& scheduler);
