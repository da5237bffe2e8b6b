#include "callbacks.h"

#include <vector>

#include <GL/glut.h>

#include "escape_rows.h"
#include "explorer.h"

static_assert(leftButton == GLUT_LEFT_BUTTON && middleButton == GLUT_MIDDLE_BUTTON &&
              rightButton == GLUT_RIGHT_BUTTON && buttonDown == GLUT_DOWN);

namespace {

// The whole picture: every cell of the grid, one polygon each, rows from the
// bottom up, each row flushed as soon as it is done.
void drawFrame(const FrameSetup& frame) {
    const CellGrid& grid = frame.grid;
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(grid.view.xMin, grid.view.xMax, grid.view.yMin, grid.view.yMax);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    std::vector<int> its(static_cast<std::size_t>(grid.gridWidth > 0 ? grid.gridWidth : 0));
    std::vector<float> R(its.size());
    for (int i = 0; i < grid.gridHeight; ++i) {
        // Escape times of the whole row first, then its cells, one polygon each.
        escapeRow(frame, i, its.data(), R.data());
        const float y = grid.cellY(i);
        for (int j = 0; j < grid.gridWidth; ++j) {
            const float x = grid.cellX(j);
            const CellColour colour = cellColour(its[j], R[j]);
            glColor3d(colour.r, colour.g, colour.b);
            glBegin(GL_POLYGON);
            glVertex2d(x, y);
            glVertex2d(x, y + grid.dy);
            glVertex2d(x + grid.dx, y + grid.dy);
            glVertex2d(x + grid.dx, y);
            glEnd();
        }
        glFlush();
    }
}

}  // namespace

void display() { drawFrame(FrameSetup{currentGrid(), juliaMode, juliaC}); }

void mouse(int button, int state, int x, int y) {
    if (handleMouse(button, state, x, y)) display();
}

void keyboard(unsigned char key, int, int) {
    if (handleKey(key)) display();
}

void reshape(int w, int h) {
    handleReshape(w, h);
    glViewport(0, 0, w, h);
}
