// libFuzzer target for the image loader's own code: choosing the decoder by
// the first bytes, the size checks before allocation, the streams the
// decoders read from, the hand-over of what libspng and libjpeg decode, and alpha kept, premultiplied or composed over
// black. The input is the whole file.
#include "image_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refused input prints its one-line message; keep the log readable.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A header may promise any size; images are kept up to a size worth
    // fuzzing, and the reduction that brings the rest within it is under test.
    constexpr int kLimit = 1 << 22;
    for (AlphaMode alpha : {AlphaMode::Straight, AlphaMode::Premultiply, AlphaMode::Flatten}) {
        ImageData image;
        const ImageStatus status = decodeImage(data, size, "input", alpha, kLimit, image);
        if (status != ImageStatus::Ok) {
            if (image.pixels != nullptr) __builtin_trap();  // a failure must not hand out an array
            continue;
        }
        if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr) __builtin_trap();
        if (image.channels != 3 && !(image.channels == 4 && alpha != AlphaMode::Flatten)) __builtin_trap();
        const long long bytes = static_cast<long long>(image.width) * image.height * image.channels;
        if (bytes > kLimit) __builtin_trap();
        // Touch every byte: the whole image must be defined. An RGBA image
        // has a pixel that is not opaque, or it would have been given as RGB;
        // premultiplied, no colour exceeds its alpha.
        unsigned sum = 0;
        bool translucent = image.channels == 3;
        for (long long i = 0; i < bytes; ++i) {
            sum += image.pixels[i];
            if (image.channels != 4 || i % 4 != 3) continue;
            const unsigned char a = image.pixels[i];
            if (a != 255) translucent = true;
            if (alpha == AlphaMode::Premultiply &&
                (image.pixels[i - 1] > a || image.pixels[i - 2] > a || image.pixels[i - 3] > a))
                __builtin_trap();
        }
        if (!translucent) __builtin_trap();
        if (sum == 0xFFFFFFFFu) std::fputc(0, stdout);
        delete[] image.pixels;
    }
    return 0;
}
