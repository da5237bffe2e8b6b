// kelvara: PPM images as textured rectangles in a 2D world, each moved,
// turned, scaled and sheared from a panel window.
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "Panel.h"
#include "Viewer.h"

static const char* const usage = "usage: kelvara <image1> <image2> <image3> ...\n";

int main(int argc, char** argv) {
    // The program ends inside the GLUT loop, so messages must not wait in a
    // buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 1) {
        std::printf("%s", usage);
        return 0;
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(512, 512);
    glutCreateWindow("Kelvara");
    glewInit();

    imageCount = argc - 1;
    if (imageCount < 1) {  // every argument was one of GLUT's own options
        std::printf("%s", usage);
        std::exit(0);
    }
    images = new Image[imageCount];
    for (int i = 0; i < imageCount; ++i) {
        images[i].readPPM(argv[i + 1]);
        images[i].createTexture();
        images[i].translateX += 20.0f * static_cast<float>(i);
        images[i].translateY += 20.0f * static_cast<float>(i);
    }
    selectedImage = 0;

    createPanel();
    glutDisplayFunc(display);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
    return 0;
}
