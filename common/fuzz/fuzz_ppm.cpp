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

    // A well-formed header may promise up to 2 GB; the raster of such a file is
    // mostly missing and zeroing it only measures memset. Headers are still
    // checked in full, rasters only up to a size worth fuzzing.
    PpmHeader header;
    const bool ok = readPPMHeader(file, "input", header) == PpmStatus::Ok;
    // An accepted header's size is exactly width x height x 3, in arithmetic
    // too wide to wrap.
    if (ok && (header.width <= 0 || header.height <= 0 ||
               static_cast<__int128>(header.width) * header.height * 3 != header.size))
        __builtin_trap();
    const bool small = ok && header.size <= (1 << 22);
    std::rewind(file);

    unsigned char* pixels = nullptr;
    int width = -1, height = -1;
    if (small && readPPMStream(file, "input", pixels, width, height) == PpmStatus::Ok) {
        if (width <= 0 || height <= 0 || pixels == nullptr) __builtin_trap();
        // Touch every byte: the whole promised raster must be defined.
        unsigned sum = 0;
        for (long long i = 0; i < static_cast<long long>(width) * height * 3; ++i) sum += pixels[i];
        if (sum == 0xFFFFFFFFu) std::fputc(0, stdout);
        delete[] pixels;
    } else if (pixels != nullptr) {
        __builtin_trap();  // a failure must not hand out an array
    }
    std::fclose(file);
    return 0;
}
