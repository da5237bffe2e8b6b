#include <GL/freeglut.h>

#include <cstdio>

#include "Corvane.h"

int main(int argc, char** argv) {
    // Status and count lines must reach a pipe or a log as they happen, not
    // when a block buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(512, 512);
    glutCreateWindow("Sorvex");
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    init();
    glutMainLoop();
    return 0;
}
