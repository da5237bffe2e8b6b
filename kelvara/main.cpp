// kelvara: images (binary PPM, PNG, JPEG) as textured rectangles in a 2D
// world, each moved, turned, scaled and sheared from a panel window.
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "Keys.h"
#include "Panel.h"
#include "Viewer.h"
#include "command_line.h"

static const char* const usage = "usage: kelvara <image1> <image2> <image3> ...\n";

// The help text is in two parts because the key rows from keysHelp go between them, under the
// viewer window's heading.
static const char* const helpIntro =
    "\n"
    "Shows the images as rectangles in a 2D world, staggered by 20 units, the last\n"
    "one on top, and edits the selected image's transform in a panel window.\n"
    "Images are binary PPM (P6), PNG or JPEG, told apart by their content. Where a\n"
    "PNG is transparent, the images drawn before it and the black background show.\n"
    "GLUT's own options, such as -display :1, may be given as well.\n"
    "\n"
    "viewer window \"Kelvara\":\n";

static const char* const helpRest =
    "  Shift + left drag   pan\n"
    "  Ctrl + left drag    zoom about the view's centre (up: out, down: in)\n"
    "  mouse wheel         zoom about the pointer (away: in, towards you: out)\n"
    "  The red outline marks the selected image's size at the world origin.\n"
    "\n"
    "panel window \"Transform parameters\": Translate X/Y, Rotation, Scale X/Y, Skew\n"
    "  click a field       type a value, Return to finish\n"
    "  - / +               step the value (Ctrl + click: a bigger step)\n"
    "  <> drag sideways    change the value continuously\n"
    "  Values are clamped: translation +-2000, rotation +-360, scale 0.1 to 10, skew +-5.\n"
    "  The file name of the selected image is shown below the values.\n"
    "  q, Esc              quit (also while a value is being typed)\n";

int main(int argc, char** argv) {
    // The program ends inside the GLUT loop, so messages must not wait in a
    // buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 1) {
        std::printf("%s", usage);
        return 0;
    }
    // Answered before glutInit, which ends the program when it cannot open a display; help
    // therefore works without one.
    if (asksForHelp(argc, argv)) {
        std::printf("%s%s%s%s", usage, helpIntro, keysHelp().c_str(), helpRest);
        return 0;
    }
    // Takes GLUT's own options out of argc and argv, so that what is left after the program name
    // is image files. With "-display :1 a.ppm", argc falls from 4 to 2 and imageCount becomes 1.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(512, 512);
    glutCreateWindow("Kelvara");
    // Needs a current GL context, which the window just created provides.
    glewInit();

    imageCount = argc - 1;
    if (imageCount < 1) {  // every argument was one of GLUT's own options
        std::printf("%s", usage);
        std::exit(0);
    }
    images = new Image[imageCount];
    for (int i = 0; i < imageCount; ++i) {
        images[i].readFile(argv[i + 1]);
        // Runs while the viewer's window is current, before createPanel makes a second window.
        images[i].createTexture();
        // Added to the translation the image already has; the third image moves by 40 both ways.
        images[i].translateX += 20.0f * static_cast<float>(i);
        images[i].translateY += 20.0f * static_cast<float>(i);
    }
    selectedImage = 0;

    // Must follow the loading, since it copies the selected image's values into the panel. It also
    // remembers the current window as the viewer and makes it current again, which the calls below
    // rely on: GLUT installs callbacks on the current window.
    createPanel();
    glutDisplayFunc(display);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutMouseWheelFunc(wheel);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
    return 0;
}
