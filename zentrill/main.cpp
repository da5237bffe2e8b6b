// zentrill: explores the Julia and Mandelbrot sets. Left click zooms in, right
// click zooms out, space switches set, R resets the view, C sets c = 0.
#include <GL/glut.h>

#include <cstdio>

#include "callbacks.h"
#include "command_line.h"
#include "explorer.h"

static const char* const help =
    "usage: zentrill\n"
    "\n"
    "Draws the Julia set for c = 0.109 + 0.603i, or the Mandelbrot set, by escape-time\n"
    "iteration, one cell per window pixel, row by row from the bottom. GLUT's own\n"
    "options, such as -display :1, may be given.\n"
    "\n"
    "  left click    zoom in by 2 about the clicked point (refused with a one-line\n"
    "                \"Zoom limit\" message once single precision cannot tell the\n"
    "                cells apart)\n"
    "  right click   zoom out by 2 about the clicked point\n"
    "  space         switch between the Julia and the Mandelbrot set, keeping the view\n"
    "  r / R         reset: in Julia mode c and the view [-1, 1] x [-1, 1];\n"
    "                in Mandelbrot mode the view [-2, 2] x [-2, 2]\n"
    "  c / C         c = 0 and the view [-1, 1] x [-1, 1]\n"
    "  q / Esc       quit\n"
    "  Resizing the window recomputes the picture over the same region.\n";

int main(int argc, char** argv) {
    if (asksForHelp(argc, argv)) {
        std::fputs(help, stdout);
        return 0;
    }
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
