// Only the first directory of the TIFF block is read, and only one entry of
// it: no offset is followed beyond that directory, so a block cannot send the
// reading round in a loop, and every read is checked against the block's end.
#include "exif_orientation.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShortType = 3;

struct Tiff {
    const unsigned char* bytes;
    std::size_t size;
    bool bigEndian;

    bool has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
    unsigned u16(std::size_t at) const {
        return bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at + 1] << 8 | bytes[at]);
    }
    std::uint32_t u32(std::size_t at) const {
        return bigEndian ? (std::uint32_t{u16(at)} << 16 | u16(at + 2)) : (std::uint32_t{u16(at + 2)} << 16 | u16(at));
    }
};

}  // namespace

int exifOrientation(const unsigned char* tiff, std::size_t size) {
    if (!tiff || size < 8) return 1;
    Tiff t{tiff, size, false};
    if (tiff[0] == 'M' && tiff[1] == 'M')
        t.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return 1;
    if (t.u16(2) != 42) return 1;
    const std::uint32_t directory = t.u32(4);
    if (directory < 8 || !t.has(directory, 2)) return 1;
    const unsigned entries = t.u16(directory);
    if (!t.has(directory + 2, 12 * std::size_t{entries})) return 1;  // the directory is cut off
    for (unsigned i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * std::size_t{i};
        if (t.u16(entry) != kOrientationTag) continue;
        // One SHORT, held in the first two bytes of the value field.
        if (t.u16(entry + 2) != kShortType || t.u32(entry + 4) != 1) return 1;
        const unsigned value = t.u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

int jpegExifOrientation(const unsigned char* app1, std::size_t size) {
    static const unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (!app1 || size < sizeof kExifHeader || std::memcmp(app1, kExifHeader, sizeof kExifHeader) != 0) return 0;
    return exifOrientation(app1 + sizeof kExifHeader, size - sizeof kExifHeader);
}

void orientPixels(const unsigned char* stored, int width, int height, int channels, int orientation,
                  unsigned char* upright) {
    // Upright pixel (x, y) comes from stored pixel origin + x * stepX + y * stepY.
    const std::ptrdiff_t w = width, h = height;
    std::ptrdiff_t origin = 0, stepX = 1, stepY = w;
    switch (orientation) {
        case 2: origin = w - 1, stepX = -1, stepY = w; break;
        case 3: origin = (h - 1) * w + w - 1, stepX = -1, stepY = -w; break;
        case 4: origin = (h - 1) * w, stepX = 1, stepY = -w; break;
        case 5: origin = 0, stepX = w, stepY = 1; break;
        case 6: origin = (h - 1) * w, stepX = -w, stepY = 1; break;
        case 7: origin = (h - 1) * w + w - 1, stepX = -w, stepY = -1; break;
        case 8: origin = w - 1, stepX = w, stepY = -1; break;
        default: break;
    }
    const bool swaps = orientationSwapsSides(orientation);
    const std::ptrdiff_t outWidth = swaps ? h : w, outHeight = swaps ? w : h;
    const std::size_t pixel = static_cast<std::size_t>(channels);
    unsigned char* to = upright;
    for (std::ptrdiff_t y = 0; y < outHeight; ++y) {
        std::ptrdiff_t from = origin + y * stepY;
        for (std::ptrdiff_t x = 0; x < outWidth; ++x, from += stepX, to += pixel)
            std::memcpy(to, stored + from * channels, pixel);
    }
}
