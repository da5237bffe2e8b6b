// A photo's EXIF orientation, and turning its pixels upright.
//
// Cameras store the sensor's rows as they were read and record in EXIF tag
// 0x0112 how to turn them for viewing. The eight values, as the picture's
// first stored row and first stored column are seen once it is upright:
//   1 row at the top, column at the left (as stored)
//   2 row at the top, column at the right (mirrored left to right)
//   3 row at the bottom, column at the right (turned half round)
//   4 row at the bottom, column at the left (mirrored top to bottom)
//   5 row at the left, column at the top (mirrored about the main diagonal)
//   6 row at the right, column at the top (turned a quarter clockwise)
//   7 row at the right, column at the bottom (mirrored about the other diagonal)
//   8 row at the left, column at the bottom (turned a quarter anticlockwise)
// 5 to 8 swap the width and the height.
#pragma once

#include <cstddef>

// The orientation in a TIFF block (the EXIF body, starting with "II*\0" or
// "MM\0*"), read from the first directory only. A block that is cut off,
// points outside itself, or holds no usable value gives 1: the picture is
// shown as stored.
int exifOrientation(const unsigned char* tiff, std::size_t size);

// The same from a JPEG APP1 segment's body ("Exif\0\0" and the TIFF block); 0
// when the segment is not EXIF, so a later one may still be.
int jpegExifOrientation(const unsigned char* app1, std::size_t size);

// True when the orientation swaps width and height.
inline bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Writes the upright picture of `stored` (width x height pixels of `channels`
// bytes, rows top first) into `upright`, which holds as many bytes; its width
// is `height` when the orientation swaps the sides. A value outside 1 to 8
// copies the picture as stored.
void orientPixels(const unsigned char* stored, int width, int height, int channels, int orientation,
                  unsigned char* upright);
