// Builders of small image files for the tests: PNGs written with libspng's
// encoder, JPEGs with TurboJPEG's compressor, PPMs by hand, from a list of
// colours, rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace imagetest {

using Bytes = std::vector<unsigned char>;

struct Rgba {
    unsigned char r, g, b, a = 255;
    bool operator==(const Rgba&) const = default;
    bool operator<(const Rgba& o) const { return std::tie(r, g, b, a) < std::tie(o.r, o.g, o.b, o.a); }
};

// PNG colour types, numbered as the format numbers them.
enum PngType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, RgbAlpha = 6 };

// A PNG of the given type and depth showing `pixels` (rows top first). The
// colours must be representable: grey types take r, sub-byte depths take
// their levels (multiples of 255 / (2^depth - 1)). In grey and RGB files
// without an alpha channel, the pixels with alpha 0 must share one colour,
// which becomes the tRNS colour key. Palette files list the distinct colours,
// with tRNS entries for the ones that are not opaque.
Bytes writePng(PngType type, int depth, int width, const std::vector<Rgba>& pixels, bool interlaced = false);

// Flat 8 x 8 blocks, one per colour, `columns` blocks across: JPEG keeps flat
// blocks that line up with its own blocks nearly exactly.
std::vector<Rgba> blocks(const std::vector<Rgba>& colours, int columns);

// A JPEG at the given quality: RGB without chroma subsampling, or greyscale
// from the red channel; baseline or progressive.
Bytes writeJpeg(const std::vector<Rgba>& pixels, int width, bool grey, bool progressive, int quality = 95);

// A TIFF block as EXIF carries it, its first directory holding one entry:
// the orientation (tag 0x0112, one SHORT), in either byte order.
Bytes exifTiff(int orientation, bool bigEndian = false);
// The file with an EXIF block added: a JPEG gets an APP1 segment ("Exif\0\0"
// and the block) right after its start marker, a PNG an eXIf chunk right
// after its header chunk. The block is taken as given, damaged or not.
Bytes withJpegExif(const Bytes& jpeg, const Bytes& tiff);
Bytes withPngExif(const Bytes& png, const Bytes& tiff);

// A binary PPM (P6) of the colours, alpha dropped.
Bytes writePpm(const std::vector<Rgba>& pixels, int width);

// Writes bytes to a file.
void saveFile(const std::string& path, const Bytes& bytes);

}  // namespace imagetest
