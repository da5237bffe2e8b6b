/*
 * Turns lists of colours into encoded image bytes in memory, and adds orientation blocks to
 * finished files by splicing. Each writer derives the height from the list's length and the width,
 * lays the samples out as its format wants them, and returns a byte vector that owns the result.
 * The orientation block is built separately and inserted at a fixed offset behind the file's
 * opening bytes, so the encoders know nothing of it. Encoder errors are recorded as test failures
 * that do not stop the caller, and nothing is shared between calls.
 */
#include "image_writers.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>

namespace imagetest {

// The enum value goes unconverted into the header struct given to libspng, so a differing number
// must stop the build.
static_assert(Grey == int{SPNG_COLOR_TYPE_GRAYSCALE} && Rgb == int{SPNG_COLOR_TYPE_TRUECOLOR} &&
              Palette == int{SPNG_COLOR_TYPE_INDEXED} && GreyAlpha == int{SPNG_COLOR_TYPE_GRAYSCALE_ALPHA} &&
              RgbAlpha == int{SPNG_COLOR_TYPE_TRUECOLOR_ALPHA});

Bytes writePng(PngType type, int depth, int width, const std::vector<Rgba>& pixels, bool interlaced) {
    // Integer division: the list must hold whole rows, as pixels of an incomplete last row would
    // not be written.
    const int height = static_cast<int>(pixels.size()) / width;
    const int maxSample = (1 << depth) - 1;
    // Scales an 8-bit level to the file's depth. At 16 bits, times 257 repeats the byte: 250
    // (0xFA) becomes 0xFAFA. At 2 bits, 170 gives 170 * 3 / 255 = 2; the division truncates, so
    // 169 would fall to 1.
    auto sample = [&](unsigned char v) { return depth == 16 ? v * 257 : v * maxSample / 255; };

    spng_plte plte{};
    spng_trns trns{};
    bool withTrns = false;
    std::map<Rgba, int> index;
    if (type == Palette) {
        // Colours are numbered by first appearance, duplicates keeping their first number. The
        // distinct colours must fit the depth, for example 4 at 2 bits, and never exceed 256.
        for (const Rgba& p : pixels)
            if (index.emplace(p, static_cast<int>(index.size())).second) {
                plte.entries[plte.n_entries++] = {p.r, p.g, p.b, 255};
                trns.type3_alpha[index[p]] = p.a;
                if (p.a != 255) {
                    withTrns = true;
                    // The count reaches up to the last colour that is not opaque. For opaque, half
                    // transparent, opaque it stays at 2, since PNG takes palette entries without a
                    // tRNS value as opaque.
                    trns.n_type3_entries = static_cast<std::uint32_t>(index.size());
                }
            }
    } else if (type == Grey || type == Rgb) {
        for (const Rgba& p : pixels)
            if (p.a == 0) {
                withTrns = true;
                // The key is compared with stored samples, so it needs the same scaling as the
                // pixels. Both the grey and the RGB fields are filled; the colour type decides
                // which of them count.
                trns.gray = static_cast<std::uint16_t>(sample(p.r));
                trns.red = static_cast<std::uint16_t>(sample(p.r));
                trns.green = static_cast<std::uint16_t>(sample(p.g));
                trns.blue = static_cast<std::uint16_t>(sample(p.b));
            }
    }

    // Samples of each pixel in PNG order, then packed into rows of `depth`
    // bits, most significant first (16-bit samples in host order, as
    // SPNG_FMT_PNG takes them).
    const int perPixel = type == Grey || type == Palette ? 1 : type == GreyAlpha ? 2 : type == Rgb ? 3 : 4;
    // Rounded up to whole bytes: 5 grey pixels of 2 bits are 10 bits, so 2 bytes.
    const int rowBytes = (width * perPixel * depth + 7) / 8;
    // The zero fill matters: small samples are ORed in below, and the unused bits at a row's end
    // stay 0.
    Bytes raw(static_cast<std::size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        // Restarting here makes each row begin on a byte boundary, as PNG requires.
        int bit = 0;
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[y * width + x];
            std::vector<int> s;
            switch (type) {
                case Grey:
                    s = {sample(p.r)};
                    break;
                case Palette:
                    s = {index[p]};
                    break;
                case GreyAlpha:
                    s = {sample(p.r), sample(p.a)};
                    break;
                case Rgb:
                    s = {sample(p.r), sample(p.g), sample(p.b)};
                    break;
                case RgbAlpha:
                    s = {sample(p.r), sample(p.g), sample(p.b), sample(p.a)};
                    break;
            }
            for (int v : s) {
                unsigned char* row = &raw[static_cast<std::size_t>(y) * rowBytes];
                if (depth == 16) {
                    const std::uint16_t host = static_cast<std::uint16_t>(v);
                    std::memcpy(row + bit / 8, &host, 2);
                } else {
                    // Shifts the sample to its place from the top of the byte. At depth 2 the
                    // third pixel has bit = 4, so the shift is 2 and value 3 sets 0x0C. At depth 8
                    // the shift is 0.
                    row[bit / 8] |= static_cast<unsigned char>(v << (8 - depth - bit % 8));
                }
                bit += depth;
            }
        }
    }

    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{static_cast<std::uint32_t>(width),
                   static_cast<std::uint32_t>(height),
                   static_cast<std::uint8_t>(depth),
                   type,
                   0,
                   0,
                   static_cast<std::uint8_t>(interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE)};
    // The header goes in first because libspng checks the palette and transparency against it; the
    // palette in turn comes before its tRNS entries.
    EXPECT_EQ(spng_set_ihdr(ctx.get(), &ihdr), 0);
    if (type == Palette) {
        EXPECT_EQ(spng_set_plte(ctx.get(), &plte), 0);
    }
    if (withTrns) {
        EXPECT_EQ(spng_set_trns(ctx.get(), &trns), 0);
    }
    // The rows are passed in plain order for interlaced files too; libspng does the Adam7 split
    // itself.
    const int e = spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    EXPECT_EQ(e, 0) << spng_strerror(e);
    std::size_t length = 0;
    int error = 0;
    // Fetching the buffer hands its ownership to the caller, hence the copy and the free below.
    unsigned char* png = static_cast<unsigned char*>(spng_get_png_buffer(ctx.get(), &length, &error));
    EXPECT_NE(png, nullptr) << spng_strerror(error);
    Bytes out(png, png + length);
    std::free(png);
    return out;
}

std::vector<Rgba> blocks(const std::vector<Rgba>& colours, int columns) {
    // The number of colours must be a multiple of columns. Six colours in 3 columns give 24 x 16,
    // where pixel (17, 9) takes colour 1 * 3 + 2 = 5.
    const int width = 8 * columns, height = 8 * static_cast<int>(colours.size()) / columns;
    std::vector<Rgba> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(colours[(y / 8) * columns + x / 8]);
    return pixels;
}

Bytes writeJpeg(const std::vector<Rgba>& pixels, int width, bool grey, bool progressive, int quality) {
    const int height = static_cast<int>(pixels.size()) / width;
    Bytes src;
    for (const Rgba& p : pixels) {
        src.push_back(p.r);
        if (!grey) {
            src.push_back(p.g);
            src.push_back(p.b);
        }
    }
    const std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitCompress(), tjDestroy);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A null buffer with size 0 makes TurboJPEG allocate the output, which tjFree must release.
    // The pitch of 0 means rows without padding.
    const int e = tjCompress2(tj.get(), src.data(), width, 0, height, grey ? TJPF_GRAY : TJPF_RGB, &jpeg, &size,
                              grey ? TJSAMP_GRAY : TJSAMP_444, quality, progressive ? TJFLAG_PROGRESSIVE : 0);
    EXPECT_EQ(e, 0) << tjGetErrorStr2(tj.get());
    Bytes out(jpeg, jpeg + size);
    tjFree(jpeg);
    return out;
}

Bytes exifTiff(int orientation, bool bigEndian) {
    Bytes b;
    auto u16 = [&](unsigned v) {
        const unsigned char hi = static_cast<unsigned char>(v >> 8), lo = static_cast<unsigned char>(v);
        b.insert(b.end(), bigEndian ? std::initializer_list<unsigned char>{hi, lo}
                                    : std::initializer_list<unsigned char>{lo, hi});
    };
    // The order of the two halves follows the byte order too: 8 is written 0 0 0 8 or 8 0 0 0.
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian) u16(v >> 16);
        u16(v & 0xFFFF);
        if (!bigEndian) u16(v >> 16);
    };
    b.insert(b.end(), bigEndian ? std::initializer_list<unsigned char>{'M', 'M'}
                                : std::initializer_list<unsigned char>{'I', 'I'});
    u16(42);
    u32(8);       // the first directory follows the header
    u16(1);       // one entry
    u16(0x0112);  // orientation
    u16(3);       // SHORT
    u32(1);
    // A SHORT sits at the start of the 4-byte value field in either byte order, so the padding
    // comes after it.
    u16(static_cast<unsigned>(orientation));
    u16(0);  // the rest of the value field
    u32(0);  // no next directory
    return b;
}

Bytes withJpegExif(const Bytes& jpeg, const Bytes& tiff) {
    static const unsigned char header[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The segment length counts its own two bytes but not the marker: a 26-byte block gives 2 + 6
    // + 26 = 34. It must fit 16 bits, so the block may have at most 65527 bytes.
    const std::size_t length = 2 + sizeof header + tiff.size();
    Bytes out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    out.insert(out.end(), {0xFF, 0xE1, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

static std::uint32_t pngCrc(const unsigned char* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives a mask of all ones when the low bit is set and 0 otherwise,
        // applying the polynomial without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

Bytes withPngExif(const Bytes& png, const Bytes& tiff) {
    constexpr std::size_t afterIhdr = 8 + 4 + 4 + 13 + 4;  // signature, IHDR's length, type, body, CRC
    auto bigEndian = [](Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (24 - 8 * i)));
    };
    Bytes chunk;
    bigEndian(chunk, static_cast<std::uint32_t>(tiff.size()));
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    // The CRC covers type and body, so the 4 length bytes are skipped. It is computed before the
    // call appends anything to the chunk.
    bigEndian(chunk, pngCrc(chunk.data() + 4, chunk.size() - 4));
    Bytes out = png;
    out.insert(out.begin() + afterIhdr, chunk.begin(), chunk.end());
    return out;
}

Bytes writePpm(const std::vector<Rgba>& pixels, int width) {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(pixels.size() / width) + "\n255\n";
    Bytes out(header.begin(), header.end());
    for (const Rgba& p : pixels) out.insert(out.end(), {p.r, p.g, p.b});
    return out;
}

void saveFile(const std::string& path, const Bytes& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the caller opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace imagetest
