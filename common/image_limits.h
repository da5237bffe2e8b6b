// The largest picture any reader of the suite accepts, whatever the format.
//
// A header may claim any size; a file of a few bytes must not cost gigabytes
// or minutes. Beyond these limits an image is refused from its header alone,
// before anything large is allocated or read. At the limit an RGBA picture is
// 256 MiB.
#pragma once

constexpr long long kMaxImageSide = 65535;  // as a JPEG header can say
constexpr long long kMaxImagePixels = 1LL << 26;  // 8192 x 8192

// True, after one line "Image too large in <name>: W x H pixels.", when the
// picture is beyond the limits above or `width * height * channels` exceeds
// `maxBytes` (a caller's own, smaller limit). Compared without overflow.
bool refuseImageSize(const char* name, unsigned long long width, unsigned long long height, int channels,
                     long long maxBytes);
