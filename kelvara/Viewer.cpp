#include "Viewer.h"

#include <GL/freeglut.h>

#include "Keys.h"
#include "Panel.h"

Image* images = nullptr;
int imageCount = 0;
int selectedImage = 0;
Camera2D camera(0.0f, 0.0f, 512.0f, 512.0f);

static void drawScene() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    camera.apply();
    // No depth test: a later image covers an earlier one.
    for (int i = 0; i < imageCount; ++i) {
        glPushMatrix();
        images[i].applyTransform();
        images[i].draw();
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.0f, 0.0f);
    // At the origin, without the image's own transform.
    images[selectedImage].drawOutline();
}

void display() {
    drawScene();
    glutSwapBuffers();
}

void keyboard(unsigned char key, int, int) {
    // GLUT answers glutGetModifiers only inside an input callback.
    if (handleKey(key, images, imageCount, selectedImage, camera, glutGetModifiers())) syncPanel();
    glutPostRedisplay();
}
