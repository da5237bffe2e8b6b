// libFuzzer target for the PPM reader: the input is the whole file.
#include "ppm_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every malformed input prints its one-line message; keep the log readable.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // fmemopen refuses an empty buffer
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;

    // A well-formed header may promise any size; the size decision is the
    // caller's (checked in the image loader's fuzzer). Headers are checked in
    // full, rasters only up to a size worth fuzzing, read on from where the
    // header ended as the loader reads them.
    PpmHeader header;
    const bool ok = readPPMHeader(file, "input", header) == PpmStatus::Ok;
    if (ok && (header.width <= 0 || header.height <= 0)) __builtin_trap();
    // Unsigned: two sides near INT_MAX times three exceed a signed 64-bit product.
    const bool small = ok && static_cast<unsigned long long>(header.width) * header.height * 3 <= (1u << 22);

    unsigned char* pixels = nullptr;
    if (small && readPPMRaster(file, "input", header, pixels) == PpmStatus::Ok) {
        if (pixels == nullptr) __builtin_trap();
        // Touch every byte: the whole promised raster must be defined.
        unsigned sum = 0;
        for (long long i = 0; i < static_cast<long long>(header.width) * header.height * 3; ++i) sum += pixels[i];
        if (sum == 0xFFFFFFFFu) std::fputc(0, stdout);
        delete[] pixels;
    } else if (pixels != nullptr) {
        __builtin_trap();  // a failure must not hand out an array
    }
    std::fclose(file);
    return 0;
}
