// Turning the object with the mouse: a left drag turns it about the view's x
// and y axes, as if a ball under the pointer were rolled.
//
// Conventions: window pixels, x to the right and y downwards, as GLUT reports
// the pointer; the view's axes are x to the right, y up and z towards the
// viewer. A drag across the viewport's shorter side turns the object half a
// turn. The turn is a unit quaternion in double, renormalised after every
// step, so that it neither drifts from a rotation nor meets a pole as angles
// about fixed axes would. The matrix is column-major, for glMultMatrixf. No GL
// here.
#pragma once

// A rotation as a unit quaternion w + xi + yj + zk.
struct Turn {
    double w = 1, x = 0, y = 0, z = 0;
};

// The turn a pointer move of (dx, dy) pixels gives, over a viewport whose
// shorter side is `viewportSide` pixels (at least 1 is used): about the axis
// (dy, dx, 0), so the side of the object under the pointer follows it, by
// pi * length / viewportSide radians.
Turn dragTurn(double dx, double dy, int viewportSide);

// `first`, then `then` (then * first), renormalised.
Turn compose(const Turn& first, const Turn& then);

// The rotation matrix of a turn, column-major.
void turnMatrix(const Turn& turn, float matrix[16]);

// The angle of a turn in radians, 0 to 2 pi.
double turnAngle(const Turn& turn);

// The drag in progress and the turn it has built up; Home sets it back.
class Trackball {
public:
    // A left button press at window pixel (x, y) starts a drag.
    void press(int x, int y);
    // The pointer moved to (x, y): while dragging, the object turns by the
    // move since the last one. Returns whether it turned.
    bool moveTo(int x, int y, int viewportSide);
    void release() { dragging_ = false; }
    void reset() { *this = Trackball{}; }

    const Turn& turn() const { return turn_; }
    bool dragging() const { return dragging_; }

private:
    Turn turn_;
    bool dragging_ = false;
    int lastX_ = 0, lastY_ = 0;
};
