// corvane [mesh.obj [texture]]: the software pipeline beside the hardware, on
// our sphere and brick wall or on a mesh and a texture of the user's own.
#include <GL/freeglut.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "Agreement.h"
#include "Corvane.h"
#include "command_line.h"

namespace {

const char* const usage = "usage: corvane [--gl-rules] [mesh.obj [texture]]\n";

const char* const help =
    "\n"
    "Draws each scene through a software implementation of OpenGL's fixed-function\n"
    "pipeline or through the hardware, so the two can be compared in one window.\n"
    "\n"
    "  --gl-rules the software starts under OpenGL's rules (as key g), not the\n"
    "             designed ones\n"
    "  mesh.obj   Wavefront OBJ mesh for scene 4 (default: sphere.obj). A mesh named\n"
    "             here is shown ready to study: scene 4, the depth test on, the\n"
    "             mesh at the centre and scaled so that its bounding sphere fills\n"
    "             the viewport with either camera\n"
    "  texture    texture of the quad: binary PPM (P6), PNG or JPEG, any size;\n"
    "             transparent parts show black (default: bricks.ppm)\n"
    "  Both defaults are read from the working directory. GLUT's own options, such as\n"
    "  -display :1, may be given as well.\n"
    "\n"
    "mouse:\n"
    "  left drag          turn the quad or the mesh about the view's x and y axes\n"
    "                     (across the viewport: half a turn)\n"
    "  wheel              move it nearer / farther (as Page Down / Page Up)\n"
    "  right click        print the pixel: its place (x, y from the bottom left),\n"
    "                     the hardware's and the software's colour and depth, each\n"
    "                     from its own drawing, and in the comparison view its class\n"
    "\n"
    "keys:\n";

// The comparison view's colours, with the measure's own thresholds.
void printComparisonColours() {
    std::printf("\n"
                "comparison view (key c), pixel by pixel:\n"
                "  dimmed picture     both agree (each channel within %d/255), or background\n"
                "  yellow to red      drawn by both in colours that differ, from %d/255 (yellow)\n"
                "                     to %d/255 or more (red)\n"
                "  cyan               drawn by the software only\n"
                "  magenta            drawn by the hardware only\n"
                "  \"Drawn\" is anything but the background or the black border; the line\n"
                "  \"Agreement: P %% of N drawn pixels\" gives the share of drawn pixels that agree,\n"
                "  then the pixels of each path alone and each path's milliseconds.\n",
                agreementTolerance, agreementTolerance + 1, differenceColors::fullDifference);
}

}  // namespace

int main(int argc, char** argv) {
    // Status and count lines must reach a pipe or a log as they happen, not
    // when a block buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (asksForHelp(argc, argv)) {
        std::printf("%s%s%s", usage, help, keysHelp().c_str());
        printComparisonColours();
        return 0;
    }

    // The arguments are checked before glutInit, which needs a display: a
    // mistyped option gets its one line and status 2 everywhere. GLUT's own
    // options, and the values of those that take one, are left to glutInit.
    int paths = 0;
    bool openGLRules = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--gl-rules") {
            openGLRules = true;
        } else if (arg == "-display" || arg == "-geometry") {
            if (++i == argc) {
                std::fprintf(stderr, "Option %s needs a value; %s", argv[i - 1], usage);
                return 2;
            }
        } else if (arg == "-direct" || arg == "-indirect" || arg == "-iconic" || arg == "-gldebug" ||
                   arg == "-sync") {
            // GLUT's flags, which take no value.
        } else if (arg.starts_with('-')) {
            // A file whose name starts with '-' is given as ./-name.
            std::fprintf(stderr, "Unknown option %s; %s", argv[i], usage);
            return 2;
        } else if (++paths > 2) {
            std::fprintf(stderr, "Too many arguments; %s", usage);
            return 2;
        }
    }

    glutInit(&argc, argv);
    // What GLUT left, without our own option: the mesh, then the texture.
    std::vector<const char*> named;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) != "--gl-rules") named.push_back(argv[i]);
    const char* const meshPath = named.size() > 0 ? named[0] : meshFileName;
    const char* const texturePath = named.size() > 1 ? named[1] : textureFileName;
    theSorvex.rules.openGL = openGLRules;

    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(512, 512);
    glutCreateWindow("Sorvex");
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    // A model of one's own is shown ready to study; without one the start is
    // the demonstration's.
    if (!named.empty()) studyModel();
    init(meshPath, texturePath);
    glutMainLoop();
    return 0;
}
