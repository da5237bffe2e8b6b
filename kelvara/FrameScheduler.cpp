#include "FrameScheduler.h"

#include <bitset>

InputEvent pointerMoved(int x, int y) { return {InputKind::Pointer, x, y, 0, false, noModifiers}; }
InputEvent pointerLeft() { return {InputKind::Leave, 0, 0, 0, false, noModifiers}; }
InputEvent buttonChanged(int button, bool down, int x, int y, int modifiers) {
    return {InputKind::Button, x, y, button, down, modifiers};
}
InputEvent wheelTurned(int direction, int x, int y) {
    return {InputKind::Wheel, x, y, direction > 0 ? 1 : -1, false, noModifiers};
}
InputEvent keyChanged(int code, bool down, int modifiers) { return {InputKind::Key, 0, 0, code, down, modifiers}; }
InputEvent textTyped(int character, int modifiers) { return {InputKind::Text, 0, 0, character, false, modifiers}; }

KeyEntries keyEntries(int code) {
    if (code < 0 || code >= keyTableSize) return {};
    if (code >= 1 && code <= 26) return {3, {code, code - 1 + 'a', code - 1 + 'A'}};
    if (code >= 'a' && code <= 'z') return {2, {code, code - 'a' + 'A'}};
    if (code >= 'A' && code <= 'Z') return {2, {code, code - 'A' + 'a'}};
    return {1, {code}};
}

void queueInput(FrameScheduler& scheduler, const InputEvent& event) {
    scheduler.queue.push_back(event);
    scheduler.settleLeft = settleFrames;
}

void askForFrames(FrameScheduler& scheduler) { scheduler.settleLeft = settleFrames; }

std::size_t nextStepLength(const std::deque<InputEvent>& queue) {
    // What the step has done so far.
    std::bitset<keyTableSize> keys;
    unsigned buttons = 0;
    bool typed = false;
    bool moved = false;
    bool wheeled = false;
    int modifiers = noModifiers;

    std::size_t n = 0;
    for (; n < queue.size(); ++n) {
        const InputEvent& e = queue[n];
        // ImGui keeps one modifier state per step.
        if (e.modifiers != noModifiers && modifiers != noModifiers && e.modifiers != modifiers) break;
        bool fits = true;
        switch (e.kind) {
            case InputKind::Pointer:
            case InputKind::Leave:
                // A press is seen where it happened, and a drag starts a step
                // after its press.
                fits = buttons == 0 && keys.none() && !typed;
                moved = true;
                break;
            case InputKind::Wheel:
                fits = buttons == 0 && keys.none() && !typed;
                moved = wheeled = true;
                break;
            case InputKind::Button: {
                // After a motion the button waits a step, so the motion is
                // seen with the buttons as they were: the end of a drag
                // before its release.
                const unsigned bit = 1u << (e.code & 31);
                fits = (buttons & bit) == 0 && !moved;
                buttons |= bit;
                break;
            }
            case InputKind::Key: {
                // Typed characters act before the keys of their step, so a key
                // after a character waits for the next step.
                fits = !typed && buttons == 0;
                const KeyEntries entries = keyEntries(e.code);
                for (int i = 0; i < entries.count; ++i) {
                    if (keys[entries.index[i]]) fits = false;
                    keys[entries.index[i]] = true;
                }
                break;
            }
            case InputKind::Text:
                // Characters after a key (Ctrl+A, BackSpace, Return) must come
                // after it.
                fits = keys.none() && buttons == 0 && !moved;
                typed = true;
                break;
        }
        if (!fits) break;
        if (e.modifiers != noModifiers) modifiers = e.modifiers;
    }
    // The first event always fits an empty step; the guard keeps a change
    // of these rules from ever stalling the queue.
    return n == 0 && !queue.empty() ? 1 : n;
}

std::vector<std::vector<InputEvent>> takeFrameSteps(FrameScheduler& scheduler) {
    std::vector<std::vector<InputEvent>> steps;
    do {
        const auto end = scheduler.queue.begin() + static_cast<std::ptrdiff_t>(nextStepLength(scheduler.queue));
        steps.emplace_back(scheduler.queue.begin(), end);
        scheduler.queue.erase(scheduler.queue.begin(), end);
    } while (!scheduler.queue.empty());
    return steps;
}

bool frameDrawn(FrameScheduler& scheduler) {
    if (scheduler.settleLeft == 0) return false;
    --scheduler.settleLeft;
    return true;
}
