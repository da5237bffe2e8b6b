// The reader's parts below the file-name entry points, for the fuzzer and the
// tests: they read from an open stream and name it `name` in messages.
#pragma once

#include "ppm.h"

#include <cstdio>

struct PpmHeader {
    int width = 0;
    int height = 0;
    int size = 0;  // width * height * 3, known to fit an int
};

// Reads the header up to and including the one separator byte after "255".
// On failure prints the one-line reason and leaves `header` as it was.
PpmStatus readPPMHeader(std::FILE* file, const char* name, PpmHeader& header);

// Header and raster; the rules of readPPMFile without the open.
PpmStatus readPPMStream(std::FILE* file, const char* name, unsigned char*& pixels, int& width, int& height);
