// A test file decoded as the programs read it: the status, what the reader
// printed, and the pixels, which it owns.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <string>

#include "image_file.h"
#include "image_writers.h"

namespace imagetest {

struct Decoded {
    ImageStatus status;
    std::string out;
    ImageData image;
    std::unique_ptr<unsigned char[]> owned;

    // Pixel (x, y), top row first; opaque where the image has no alpha.
    Rgba at(int x, int y) const {
        const unsigned char* p = image.pixels + (static_cast<std::size_t>(y) * image.width + x) * image.channels;
        return {p[0], p[1], p[2], image.channels == 4 ? p[3] : static_cast<unsigned char>(255)};
    }
};

// Decodes file as `name` with straight alpha, within maxBytes of pixels.
inline Decoded decode(const Bytes& file, int maxBytes, const char* name) {
    Decoded d{};
    testing::internal::CaptureStdout();
    d.status = decodeImage(file.data(), file.size(), name, AlphaMode::Straight, maxBytes, d.image);
    d.out = testing::internal::GetCapturedStdout();
    d.owned.reset(d.image.pixels);
    return d;
}

}  // namespace imagetest
