// The rectangle of kelvara's world plane that the viewer window shows, and the
// drag and resize rules that move it.
//
// World: y up, measured in image pixels. Window pointer coordinates come from
// GLUT: x from the left, y down from the top. Single precision throughout, in
// the order written; viewWidth / windowWidth is the world size of one pixel
// and every operation keeps pixels square.
#pragma once

// GLUT's values, repeated so this file needs no GLUT header (checked against
// GLUT where the callbacks live).
namespace input {
constexpr int leftButton = 0;  // GLUT_LEFT_BUTTON
constexpr int down = 0;        // GLUT_DOWN
constexpr int up = 1;          // GLUT_UP
constexpr int shift = 1;       // GLUT_ACTIVE_SHIFT
constexpr int ctrl = 2;        // GLUT_ACTIVE_CTRL
}  // namespace input

struct Camera2D {
    float left;
    float bottom;
    float viewWidth;
    float viewHeight;
    int windowWidth;
    int windowHeight;
    bool panning;
    bool zooming;
    int lastX = 0;
    int lastY = 0;
    bool limitReported = false;  // a pan or zoom limit has been reported in this drag

    // The window starts with one world unit per pixel.
    Camera2D(float left, float bottom, float viewWidth, float viewHeight);

    // A mouse button event; modifiers as glutGetModifiers reports them at the
    // press. True when it started or ended a drag.
    bool handleMouse(int button, int state, int x, int y, int modifiers);
    // Pointer motion with a button held. True when it panned or zoomed. A pan
    // or zoom step to a view single precision cannot draw (pixels smaller
    // than a float step at the view's edges, or an overflow) is refused with
    // one line per drag.
    bool handleMotion(int x, int y);
    // One notch of the mouse wheel at window pixel (x, y): away from the user
    // (direction > 0) zooms in by kWheelStep, towards the user zooms out; the
    // world point under the pointer stays under it. Held to the same limits
    // as a Ctrl-drag, reported once until a wheel zoom succeeds again. True
    // when the view changed.
    static constexpr float kWheelStep = 1.25f;
    bool handleWheel(int direction, int x, int y);
    // Shows the world rectangle (minX, minY)-(maxX, maxY) whole and centred in
    // the window, as large as it fits, pixels square. False, with the view
    // unchanged, for an empty rectangle or one single precision cannot draw
    // at this window's size.
    bool fit(float minX, float minY, float maxX, float maxY);
    // The window's new size in pixels. The top-left corner keeps its world
    // point and a pixel keeps its world size. A zero size (a minimised
    // window) is ignored, so the next real size continues from the last one.
    // A view whose size would overflow keeps its size; a pixel that would be
    // too small for single precision at the view's edges (a window enlarged
    // at the deepest zoom) grows until the view can be drawn, so it can
    // always be zoomed out and panned again.
    void handleReshape(int w, int h);

    // Viewport, orthographic projection of the view, identity modelview.
    void apply() const;
};
