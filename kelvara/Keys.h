// What the viewer's keys do to the images, the selection and the view: one
// table, from which both the key handling and --help are made.
#pragma once

#include <span>
#include <string>

struct Camera2D;
struct Image;

// What a key reads and changes.
struct KeyTarget {
    Image* images;
    int imageCount;
    int& selectedImage;  // always below imageCount
    Camera2D& camera;
    int modifiers;  // as glutGetModifiers reports them (Shift 1)
};

struct KeyBinding {
    unsigned char key;
    bool (*apply)(KeyTarget& target);  // true when the panel must show the selected image again
    const char* label;                 // how --help names the key, or null: listed in the row above
    const char* help;                  // '\n' between lines
};

std::span<const KeyBinding> keyBindings();

// "1" to "8" select an image (a digit beyond the last image keeps the
// selection), Tab / Shift+Tab and "n" / "p" select the next and previous,
// round; each selection prints "Picture <n>: <path> (W x H)". "R" moves the
// view's lower-left corner to the world origin keeping its size, "r" resets
// the selected image's transform, "f" fits the selected image to the window
// and "F" all of them, "q" and Esc end the program with status 0. True when
// the panel must show the selected image again.
bool handleKey(unsigned char key, Image* images, int imageCount, int& selectedImage, Camera2D& camera,
               int modifiers = 0);

// True for the keys that end the program: the panel's window ends it by them
// too.
bool endsProgram(unsigned char key);
// Ends the program with status 0; standard output is flushed.
[[noreturn]] void quitProgram();

// The keys' rows of --help: "  f                   fit ...".
std::string keysHelp();
