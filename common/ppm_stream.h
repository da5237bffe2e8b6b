// The reader's parts below the file-name entry points, for the fuzzer and the
// tests: they read from an open stream and name it `name` in messages.
#pragma once

#include "ppm.h"

#include <climits>
#include <cstdio>

struct PpmHeader {
    int width = 0;
    int height = 0;
};

// Reads the header up to and including the one separator byte after "255".
// On failure prints the one-line reason and leaves `header` as it was. The
// size is not judged here: that is the caller's decision, before the raster.
PpmStatus readPPMHeader(std::FILE* file, const char* name, PpmHeader& header);

// The raster after its header, width * height * 3 bytes, into `pixels` (made
// with new[] when null). The caller has checked the size against its limits.
PpmStatus readPPMRaster(std::FILE* file, const char* name, const PpmHeader& header, unsigned char*& pixels);

// Header, the size against the image limits (and `maxBytes` of pixels),
// raster: the rules of readPPMFile without the open.
PpmStatus readPPMStream(std::FILE* file, const char* name, unsigned char*& pixels, int& width, int& height,
                        long long maxBytes = LLONG_MAX);
