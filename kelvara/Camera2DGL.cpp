// The camera's GL side and the viewer window's mouse, motion and reshape
// callbacks.
#include <GL/freeglut.h>

#include "Camera2D.h"
#include "Viewer.h"

static_assert(input::leftButton == GLUT_LEFT_BUTTON && input::down == GLUT_DOWN && input::up == GLUT_UP);
static_assert(input::shift == GLUT_ACTIVE_SHIFT && input::ctrl == GLUT_ACTIVE_CTRL);

void Camera2D::apply() const {
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(left, left + viewWidth, bottom, bottom + viewHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void mouse(int button, int state, int x, int y) {
    // GLUT answers glutGetModifiers only inside an input callback.
    camera.handleMouse(button, state, x, y, glutGetModifiers());
    glutPostRedisplay();
}

void motion(int x, int y) {
    camera.handleMotion(x, y);
    glutPostRedisplay();
}

void wheel(int, int direction, int x, int y) {
    if (camera.handleWheel(direction, x, y)) glutPostRedisplay();
}

void reshape(int w, int h) {
    camera.handleReshape(w, h);
    glutPostRedisplay();
}
