// What the programs read from their command lines before GLUT sees it.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

// True when any argument is "--help" or "-h". Checked before glutInit, so that
// help needs no display and opens no window.
inline bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// One row of a --help table of keys: the label in a column `column` wide, the
// help beside it, each further line of the help ('\n' between lines) starting
// under the first.
inline std::string helpRow(int column, const char* label, const char* help) {
    char head[64];
    std::snprintf(head, sizeof head, "  %-*s ", column, label);
    std::string row = head;
    const std::string indent(static_cast<std::size_t>(2 + column + 1), ' ');
    for (const char* c = help; *c; ++c) {
        row += *c;
        if (*c == '\n') row += indent;
    }
    return row + '\n';
}
