// A tiny GLUT program for the harness's own test: red over blue, and every
// key, key release, click and drag echoed on standard output.
#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>

namespace {

void display() {
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0, 0, 1);
    glRectf(-1, -1, 1, 0);
    glutSwapBuffers();
}

void keyboard(unsigned char key, int, int) {
    std::printf("key %c\n", key);
    std::fflush(stdout);
    if (key == 'q') std::exit(3);
}

void keyboardUp(unsigned char key, int, int) {
    std::printf("keyup %c\n", key);
    std::fflush(stdout);
}

void mouse(int button, int state, int x, int y) {
    const int modifiers = glutGetModifiers();
    std::printf("mouse %d %d %d %d%s%s\n", button, state, x, y, (modifiers & GLUT_ACTIVE_SHIFT) ? " shift" : "",
                (modifiers & GLUT_ACTIVE_CTRL) ? " ctrl" : "");
    std::fflush(stdout);
}

void motion(int x, int y) {
    std::printf("motion %d %d\n", x, y);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(64, 32);
    glutCreateWindow("Probe");
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutMainLoop();
}
