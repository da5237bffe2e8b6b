// Reader for binary RGB PPM images. One routine serves the free form and the
// member form of the image viewer, so the header rules live in one place.
//
// The header is parsed completely into locals before anything is written or
// allocated: a malformed header must never decide the size of an allocation.
#include "ppm.h"

#include "ppm_stream.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Consumes bytes up to and including the next line feed; false at end of file.
bool skipLine(std::FILE* file) {
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) return false;
        if (c == '\n') return true;
    }
}

// Whitespace, then a positive decimal integer that ends at whitespace or end
// of file. Returns the reason it is unusable, or nullptr.
const char* readDimension(std::FILE* file, int& value, const char* missing, const char* notPositive,
                          const char* tooLarge) {
    int c = std::fgetc(file);
    while (c != EOF && isSpace(c)) c = std::fgetc(file);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(file);
    }
    if (c == EOF || c < '0' || c > '9') return missing;
    long long v = 0;
    bool overflow = false;
    while (c != EOF && c >= '0' && c <= '9') {
        if (!overflow) {
            v = v * 10 + (c - '0');
            if (v > INT_MAX) overflow = true;
        }
        c = std::fgetc(file);
    }
    if (c != EOF && !isSpace(c)) return missing;  // "4x2": not a number followed by a separator
    if (c != EOF) std::ungetc(c, file);
    if (negative || v == 0) return notPositive;
    if (overflow) return tooLarge;
    value = static_cast<int>(v);
    return nullptr;
}

void reportHeader(const char* name, const char* reason) {
    std::printf("Bad PPM header in %s: %s.\n", name, reason);
    std::fflush(stdout);
}

}  // namespace

PpmStatus readPPMHeader(std::FILE* file, const char* name, PpmHeader& header) {
    if (!skipLine(file)) {
        reportHeader(name, "the file ends inside the first line");
        return PpmStatus::BadHeader;
    }
    for (;;) {
        const int c = std::fgetc(file);
        if (c != '#') {
            if (c != EOF) std::ungetc(c, file);
            break;
        }
        if (!skipLine(file)) {
            reportHeader(name, "the file ends inside a comment line");
            return PpmStatus::BadHeader;
        }
    }

    int width = 0, height = 0;
    if (const char* reason = readDimension(file, width, "the width is missing", "the width is not positive",
                                           "the width is too large")) {
        reportHeader(name, reason);
        return PpmStatus::BadHeader;
    }
    if (const char* reason = readDimension(file, height, "the height is missing", "the height is not positive",
                                           "the height is too large")) {
        reportHeader(name, reason);
        return PpmStatus::BadHeader;
    }
    // The raster size is an int everywhere downstream (GL takes int sizes).
    const long long bytes = static_cast<long long>(width) * height * 3;
    if (bytes > INT_MAX) {
        reportHeader(name, "width x height x 3 does not fit an int");
        return PpmStatus::BadHeader;
    }

    int c = std::fgetc(file);
    while (c != EOF && isSpace(c)) c = std::fgetc(file);
    // The digits of the maximum value; anything but exactly "255" is refused.
    int digits = 0;
    bool is255 = true;
    while (c != EOF && c >= '0' && c <= '9') {
        if (digits >= 3 || c != "255"[digits]) is255 = false;
        ++digits;
        c = std::fgetc(file);
    }
    if (digits == 0) {
        reportHeader(name, "the maximum value is missing");
        return PpmStatus::BadHeader;
    }
    // Exactly one separator byte follows; the raster may itself begin with a
    // byte that looks like whitespace. End of file here is a raster with
    // nothing in it.
    if (!is255 || digits != 3 || (c != EOF && !isSpace(c))) {
        reportHeader(name, "the maximum value is not 255");
        return PpmStatus::BadHeader;
    }
    header.width = width;
    header.height = height;
    header.size = static_cast<int>(bytes);
    return PpmStatus::Ok;
}

PpmStatus readPPMStream(std::FILE* file, const char* name, unsigned char*& pixels, int& width, int& height) {
    PpmHeader header;
    const PpmStatus status = readPPMHeader(file, name, header);
    if (status != PpmStatus::Ok) return status;

    // A well-formed header may still ask for up to 2 GB.
    unsigned char* raster = pixels ? pixels : new (std::nothrow) unsigned char[static_cast<std::size_t>(header.size)];
    if (!raster) {
        std::printf("Not enough memory for the %d x %d image in %s.\n", header.width, header.height, name);
        std::fflush(stdout);
        return PpmStatus::OutOfMemory;
    }
    const std::size_t got = std::fread(raster, 1, static_cast<std::size_t>(header.size), file);
    if (got < static_cast<std::size_t>(header.size)) {
        // A cut-off file still shows what it has; the rest is black.
        std::memset(raster + got, 0, static_cast<std::size_t>(header.size) - got);
        std::printf("Short PPM raster in %s: %zu of %d bytes, the rest is black.\n", name, got, header.size);
        std::fflush(stdout);
    }
    pixels = raster;
    width = header.width;
    height = header.height;
    return PpmStatus::Ok;
}

PpmStatus readPPMFile(const char* path, unsigned char*& pixels, int& width, int& height) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::printf("Unable to open %s!\n", path);
        std::fflush(stdout);
        return PpmStatus::CannotOpen;
    }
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
