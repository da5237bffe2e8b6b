// Fitting an image within a largest side (GL's largest texture, or a limit of
// the program's own) by halving it with a box filter.
//
// Pixels are rows top first, tightly packed, `channels` bytes per pixel (3 for
// RGB, 4 for RGBA). A halving takes each side that is still longer than the
// limit from n to (n + 1) / 2 pixels and leaves the other side alone: an
// output pixel averages the 2 x 2, 2 x 1 or 1 x 2 source pixels it covers.
// An odd side keeps its last pixel, averaged only with what lies beside it
// along the other side (a row of 5 becomes the averages of 0-1, 2-3 and 4):
// no source pixel is dropped, and the far edge is off by at most half a
// source pixel per halving once the copy is stretched over the image's world
// rectangle. Averages round half up: (a + b + 1) / 2 and (a + b + c + d + 2) / 4.
#pragma once

#include <vector>

struct PixelCopy {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // width * height * channels bytes
};

// True when neither side is longer than maxSide.
bool fitsWithin(int width, int height, int maxSide);

// One halving: along x, along y, or both.
PixelCopy halve(const unsigned char* pixels, int width, int height, int channels, bool alongX, bool alongY);

// Halves until neither side is longer than maxSide (taken as at least 1).
// Always returns a copy: the image itself when it already fits; 0 x 0 when
// there are no pixels or not enough memory for the copy.
PixelCopy fitWithin(const unsigned char* pixels, int width, int height, int channels, int maxSide);
