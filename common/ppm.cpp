// Reader for binary RGB PPM images. One routine serves the free form and the
// member form of the image viewer, so the header rules live in one place.
//
// The header is parsed completely into locals before anything is written or
// allocated: a malformed header must never decide the size of an allocation.
#include "ppm.h"

#include "huge_pages.h"
#include "image_file.h"
#include "image_limits.h"
#include "ppm_stream.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A header is a few dozen bytes; these bounds only stop a file that is no
// image (or a device such as /dev/zero) from being read for ever.
constexpr int kLineLimit = 4096;         // bytes of the first line or one comment line, line feed not counted
constexpr long kHeaderLimit = 1L << 20;  // bytes of the whole header

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Bytes of the header, one at a time. Past kHeaderLimit bytes it reads as the
// end of the file and remembers why, so every parse step stays bounded and a
// failure can name the real reason.
struct HeaderBytes {
    std::FILE* file;
    long used = 0;
    bool overLimit = false;

    int get() {
        if (used == kHeaderLimit) {
            overLimit = true;
            return EOF;
        }
        const int c = std::fgetc(file);
        if (c != EOF) ++used;
        return c;
    }
    void unget(int c) {
        if (c == EOF) return;
        std::ungetc(c, file);
        --used;
    }
};

enum class Line { Skipped, FileEnds, TooLong };

// Consumes bytes up to and including the next line feed; `length` bytes of
// the line are already read.
Line skipLine(HeaderBytes& in, int length) {
    for (;; ++length) {
        const int c = in.get();
        if (c == EOF) return Line::FileEnds;
        if (c == '\n') return Line::Skipped;
        if (length == kLineLimit) return Line::TooLong;
    }
}

// Whitespace, then a positive decimal integer that ends at whitespace or end
// of file. Returns the reason it is unusable, or nullptr.
const char* readDimension(HeaderBytes& in, int& value, const char* missing, const char* notPositive,
                          const char* tooLarge) {
    int c = in.get();
    while (c != EOF && isSpace(c)) c = in.get();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = in.get();
    }
    if (c == EOF || c < '0' || c > '9') return missing;
    long long v = 0;
    bool overflow = false;
    while (c != EOF && c >= '0' && c <= '9') {
        if (!overflow) {
            v = v * 10 + (c - '0');
            if (v > INT_MAX) overflow = true;
        }
        c = in.get();
    }
    if (c != EOF && !isSpace(c)) return missing;  // "4x2": not a number followed by a separator
    in.unget(c);
    if (negative || v == 0) return notPositive;
    if (overflow) return tooLarge;
    value = static_cast<int>(v);
    return nullptr;
}

PpmStatus reportHeader(const char* name, const HeaderBytes& in, const char* reason) {
    // Whatever step ran into the bound, the bound is the reason.
    if (in.overLimit) reason = "the header is longer than 1048576 bytes";
    std::printf("Bad PPM header in %s: %s.\n", name, reason);
    std::fflush(stdout);
    return PpmStatus::BadHeader;
}

}  // namespace

PpmStatus readPPMHeader(std::FILE* file, const char* name, PpmHeader& header) {
    HeaderBytes in{file};
    switch (skipLine(in, 0)) {
        case Line::Skipped:
            break;
        case Line::FileEnds:
            return reportHeader(name, in, "the file ends inside the first line");
        case Line::TooLong:
            return reportHeader(name, in, "the first line is longer than 4096 bytes");
    }
    for (;;) {
        const int c = in.get();
        if (c != '#') {
            in.unget(c);
            break;
        }
        switch (skipLine(in, 1)) {  // the '#' counts
            case Line::Skipped:
                continue;
            case Line::FileEnds:
                return reportHeader(name, in, "the file ends inside a comment line");
            case Line::TooLong:
                return reportHeader(name, in, "a comment line is longer than 4096 bytes");
        }
    }

    int width = 0, height = 0;
    if (const char* reason =
            readDimension(in, width, "the width is missing", "the width is not positive", "the width is too large"))
        return reportHeader(name, in, reason);
    if (const char* reason =
            readDimension(in, height, "the height is missing", "the height is not positive", "the height is too large"))
        return reportHeader(name, in, reason);
    int c = in.get();
    while (c != EOF && isSpace(c)) c = in.get();
    // The digits of the maximum value; anything but exactly "255" is refused.
    int digits = 0;
    bool is255 = true;
    while (c != EOF && c >= '0' && c <= '9') {
        if (digits >= 3 || c != "255"[digits]) is255 = false;
        ++digits;
        c = in.get();
    }
    if (digits == 0) return reportHeader(name, in, "the maximum value is missing");
    // Exactly one separator byte follows; the raster may itself begin with a
    // byte that looks like whitespace. End of file here is a raster with
    // nothing in it.
    if (!is255 || digits != 3 || (c != EOF && !isSpace(c)) || in.overLimit)
        return reportHeader(name, in, "the maximum value is not 255");
    header.width = width;
    header.height = height;
    return PpmStatus::Ok;
}

PpmStatus readPPMRaster(std::FILE* file, const char* name, const PpmHeader& header, unsigned char*& pixels) {
    const std::size_t size = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height) * 3;
    unsigned char* raster = pixels ? pixels : new (std::nothrow) unsigned char[size];
    if (!raster) {
        std::printf("Not enough memory for the %d x %d image in %s.\n", header.width, header.height, name);
        std::fflush(stdout);
        return PpmStatus::OutOfMemory;
    }
    if (!pixels) adviseHugePages(raster, size);
    const std::size_t got = std::fread(raster, 1, size, file);
    if (got < size) {
        // A cut-off file still shows what it has; the rest is black.
        std::memset(raster + got, 0, size - got);
        std::printf("Short PPM raster in %s: %zu of %zu bytes, the rest is black.\n", name, got, size);
        std::fflush(stdout);
    }
    pixels = raster;
    return PpmStatus::Ok;
}

PpmStatus readPPMStream(std::FILE* file, const char* name, unsigned char*& pixels, int& width, int& height,
                        long long maxBytes) {
    PpmHeader header;
    const PpmStatus status = readPPMHeader(file, name, header);
    if (status != PpmStatus::Ok) return status;
    if (refuseImageSize(name, static_cast<unsigned>(header.width), static_cast<unsigned>(header.height), 3,
                        maxBytes))
        return PpmStatus::TooLarge;
    const PpmStatus read = readPPMRaster(file, name, header, pixels);  // pixels set only on success
    if (read != PpmStatus::Ok) return read;
    width = header.width;
    height = header.height;
    return PpmStatus::Ok;
}

PpmStatus readPPMFile(const char* path, unsigned char*& pixels, int& width, int& height) {
    std::FILE* file = openImageFile(path);
    if (!file) return PpmStatus::CannotOpen;
    const PpmStatus status = readPPMStream(file, path, pixels, width, height);
    std::fclose(file);
    return status;
}

bool readPPM(const char* path, unsigned char*& pixels, int& width, int& height) {
    unsigned char* fresh = nullptr;
    int w = 0, h = 0;
    if (readPPMFile(path, fresh, w, h) != PpmStatus::Ok) return false;
    pixels = fresh;
    width = w;
    height = h;
    return true;
}
