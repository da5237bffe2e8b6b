// The largest picture any reader of the suite accepts, whatever the format.
//
// A header may claim any size; a file of a few bytes must not cost gigabytes
// or minutes. Beyond these limits an image is refused from its header alone,
// before anything large is allocated or read. At the limit an RGBA picture is
// 256 MiB.
//
// The image loader keeps within kMaxImagePixels differently: a picture with
// more pixels, but no side beyond kMaxImageSide, is reduced while it is read
// (reductionFactor); the PPM reader on its own refuses it.
#pragma once

constexpr long long kMaxImageSide = 65535;  // as a JPEG header can say
constexpr long long kMaxImagePixels = 1LL << 26;  // 8192 x 8192
// PNG and PPM pictures over kMaxImagePixels are decoded whole and averaged as
// their rows come, at some 15 ns a pixel; beyond this (32768 x 32768) that
// alone would pass half a minute, so they are refused. JPEG is decoded smaller
// by libjpeg itself and has no such bound.
constexpr long long kMaxStreamedPixels = 1LL << 30;

// True, after one line "Image too large in <name>: W x H pixels.", when the
// picture is beyond the limits above or `width * height * channels` exceeds
// `maxBytes` (a caller's own, smaller limit). Compared without overflow.
bool refuseImageSize(const char* name, unsigned long long width, unsigned long long height, int channels,
                     long long maxBytes);

// The same line, for a picture refused for its sides alone: true when a side
// is 0 or beyond kMaxImageSide.
bool refuseImageSides(const char* name, unsigned long long width, unsigned long long height);
void reportImageTooLarge(const char* name, unsigned long long width, unsigned long long height);

// The smallest whole factor k by which a picture of sides at most
// kMaxImageSide must be reduced (k x k boxes, the last ones cut short) so that
// ceil(width / k) x ceil(height / k) pixels of `channels` bytes keep within
// kMaxImagePixels and `maxBytes`; 1 when the picture fits as it is.
int reductionFactor(unsigned long long width, unsigned long long height, int channels, long long maxBytes);

// The one line that says a picture is shown reduced:
// "<name> is W x H; shown from a w x h copy."
void reportReduced(const char* name, int width, int height, int keptWidth, int keptHeight);
