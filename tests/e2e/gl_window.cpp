/*
 * Opens one GLUT window per process: a static flag, set once the window exists, makes repeat calls
 * return before touching GLUT.
 */
#include "gl_window.h"

#include <GL/glut.h>

bool openGLWindow(const char* title, int width, int height, unsigned int displayMode) {
    static bool open = false;
    if (open) return false;
    int argc = 1;
    char name[] = "gl-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(displayMode);
    glutInitWindowSize(width, height);
    glutCreateWindow(title);
    glutDisplayFunc([] {});
    open = true;
    return true;
}
