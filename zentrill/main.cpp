// zentrill: explores the Julia and Mandelbrot sets. Left click zooms in, right
// click zooms out, space switches set, R resets the view, C sets c = 0.
#include <GL/glut.h>

#include "callbacks.h"
#include "explorer.h"

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    // Single-buffered RGB: the picture is built on screen row by row.
    glutInitDisplayMode(GLUT_DEPTH);
    glutInitWindowSize(gridWidth, gridHeight);
    glutCreateWindow("Quillon");
    glutDisplayFunc(display);
    glutMouseFunc(mouse);
    glutKeyboardFunc(keyboard);
    glutReshapeFunc(reshape);
    glutMainLoop();
    return 0;
}
