// Reader for binary RGB PPM images (P6, maximum value 255).
//
// Pixels are width * height * 3 bytes, R G B, top row first, rows tightly
// packed (hand them to GL with an unpack alignment of 1). The array is made
// with new[] and belongs to the caller.
#pragma once

enum class PpmStatus { Ok, CannotOpen, BadHeader, TooLarge, OutOfMemory };

// The one reading routine behind both forms. Allocates the array with new[]
// only when `pixels` is null; otherwise reads into the caller's array, which
// must be large enough. Prints a one-line message on standard output for every
// failure; on failure the three outputs are not written. An image beyond the
// limits of image_limits.h is refused from its header.
PpmStatus readPPMFile(const char* path, unsigned char*& pixels, int& width, int& height);

// Always allocates a new array. True on success.
bool readPPM(const char* path, unsigned char*& pixels, int& width, int& height);
