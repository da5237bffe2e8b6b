/*
 * A single table ties key bytes to functions that act on the images, the selection or the view.
 * handleKey looks a key up and runs its function on a KeyTarget built for that call, whose
 * references let the function change the caller's selection and camera in place. The function's
 * result travels back to the caller as the sign that the panel needs refreshing. endsProgram and
 * keysHelp read the same table, so a new row is handled at once, and listed in --help if it has a
 * label.
 */
#include "Keys.h"

#include "Camera2D.h"
#include "Image.h"
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned char kTab = '\t';
constexpr unsigned char kEscape = 27;

bool select(KeyTarget& t, int index) {
    if (index < 0 || index >= t.imageCount) return true;  // the panel is refreshed all the same
    t.selectedImage = index;
    const Image& image = t.images[index];
    std::printf("Picture %d: %s (%d x %d)\n", index + 1, image.path.c_str(), image.width, image.height);
    std::fflush(stdout);
    return true;
}

// Needs at least one image, since it divides by imageCount. The second + imageCount makes a
// negative remainder positive: with 3 images and the first selected, a step of -1 gives (-1 % 3 +
// 3) % 3 = 2, the last.
bool step(KeyTarget& t, int by) {
    // Round: after the last comes the first.
    return select(t, ((t.selectedImage + by) % t.imageCount + t.imageCount) % t.imageCount);
}

template <int index>
bool selectDigit(KeyTarget& t) {
    return select(t, index);
}

// Returns false because a fit changes the camera and not the image values the panel shows.
bool fitSelected(KeyTarget& t) {
    float minX, minY, maxX, maxY;
    // worldBounds must run first, as it fills the four bounds; when it fails, || skips the fit and
    // the camera is not asked to use unset values.
    if (!t.images[t.selectedImage].worldBounds(minX, minY, maxX, maxY) || !t.camera.fit(minX, minY, maxX, maxY)) {
        std::printf("Picture %d cannot be fitted: it has no pixels, or the view would be beyond single precision.\n",
                    t.selectedImage + 1);
        std::fflush(stdout);
    }
    return false;
}

bool fitAll(KeyTarget& t) {
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < t.imageCount; ++i) {
        float x0, y0, x1, y1;
        if (!t.images[i].worldBounds(x0, y0, x1, y1)) continue;
        // The first box is taken as it is, because the starting zeros would pull the origin into
        // the union: boxes 10..20 and 30..50 give 10..50, not 0..50.
        minX = any ? std::min(minX, x0) : x0;
        minY = any ? std::min(minY, y0) : y0;
        maxX = any ? std::max(maxX, x1) : x1;
        maxY = any ? std::max(maxY, y1) : y1;
        any = true;
    }
    if (!any || !t.camera.fit(minX, minY, maxX, maxY)) {
        std::printf("The pictures cannot be fitted: none has pixels, or the view would be beyond single precision.\n");
        std::fflush(stdout);
    }
    return false;
}

// Needs no return value, since quitProgram never returns.
bool quit(KeyTarget&) { quitProgram(); }

const KeyBinding bindings[] = {
    {'1', selectDigit<0>, "1 ... 8", "select that image (prints its number, file and size; the\npanel shows its values)"},
    {'2', selectDigit<1>, nullptr, nullptr},
    {'3', selectDigit<2>, nullptr, nullptr},
    {'4', selectDigit<3>, nullptr, nullptr},
    {'5', selectDigit<4>, nullptr, nullptr},
    {'6', selectDigit<5>, nullptr, nullptr},
    {'7', selectDigit<6>, nullptr, nullptr},
    {'8', selectDigit<7>, nullptr, nullptr},
    {kTab, [](KeyTarget& t) { return step(t, (t.modifiers & input::shift) ? -1 : 1); }, "Tab, Shift+Tab",
     "select the next / previous image, round (any number of images);\n"
     "under X, Shift+Tab never reaches GLUT: use p"},
    {'n', [](KeyTarget& t) { return step(t, 1); }, "n, p", "select the next / previous image, round"},
    {'p', [](KeyTarget& t) { return step(t, -1); }, nullptr, nullptr},
    {'r', [](KeyTarget& t) {
         t.images[t.selectedImage].resetTransform();
         return true;
     },
     "r", "reset the selected image (origin, rotation 0, scale 1, skew 0)"},
    {'R', [](KeyTarget& t) {
         t.camera.left = 0.0f;
         t.camera.bottom = 0.0f;
         return false;
     },
     "R", "move the view's lower-left corner to the world origin,\nkeeping the zoom"},
    {'f', fitSelected, "f", "fit the selected image, as transformed, to the window"},
    {'F', fitAll, "F", "fit all the images to the window"},
    {'q', quit, "q, Esc", "quit"},
    {kEscape, quit, nullptr, nullptr},
};

const KeyBinding* find(unsigned char key) {
    for (const KeyBinding& b : bindings)
        if (b.key == key) return &b;
    return nullptr;
}

}  // namespace

std::span<const KeyBinding> keyBindings() { return bindings; }

bool handleKey(unsigned char key, Image* images, int imageCount, int& selectedImage, Camera2D& camera,
               int modifiers) {
    const KeyBinding* b = find(key);
    if (!b) return false;
    KeyTarget target{images, imageCount, selectedImage, camera, modifiers};
    return b->apply(target);
}

bool endsProgram(unsigned char key) {
    const KeyBinding* b = find(key);
    // Compares the function pointer without calling it, so 'q' and Esc both match here and further
    // quit keys need only a row in the table.
    return b && b->apply == quit;
}

void quitProgram() { std::exit(0); }

std::string keysHelp() {
    std::string text;
    // Rows without a label add no line of their own.
    for (const KeyBinding& b : bindings)
        if (b.label) text += helpRow(19, b.label, b.help);
    return text;
}
