// What the programs read from their command lines before GLUT sees it.
#pragma once

#include <cstring>

// True when any argument is "--help" or "-h". Checked before glutInit, so that
// help needs no display and opens no window.
inline bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}
