// Image files by content: binary PPM through the PPM reader, PNG through
// libspng, JPEG through libjpeg-turbo's TurboJPEG API.
//
// Sizes are checked before anything is allocated, in arithmetic that cannot
// overflow: a header may claim any size, and a small file must not make the
// decoder ask for gigabytes. A decoder's warning (a cut-off or damaged file)
// is a failure like its errors, so an image is either whole or not shown.
#include "image_file.h"

#include "ppm_stream.h"

#include <spng.h>
#include <turbojpeg.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// One line on standard output, where the PPM reader writes its messages too.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A decoder's reason as one clause: no line breaks, no closing full stop.
std::string clause(const char* reason) {
    std::string s = reason && *reason ? reason : "unknown error";
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    return s;
}

// width * height * channels <= limit, compared before multiplying.
bool fits(unsigned long long width, unsigned long long height, int channels, int limit) {
    if (width == 0 || height == 0) return false;
    const unsigned long long perRow = static_cast<unsigned long long>(limit) / static_cast<unsigned>(channels);
    return width <= perRow && height <= perRow / width;
}

bool refuseSize(const char* name, unsigned long long width, unsigned long long height, int channels, int limit) {
    if (fits(width, height, channels, limit)) return false;
    say("Image too large in " + std::string(name) + ": " + std::to_string(width) + " x " + std::to_string(height) +
        " pixels.");
    return true;
}

unsigned char* allocate(const char* name, int width, int height, int channels) {
    unsigned char* p = new (std::nothrow) unsigned char[static_cast<std::size_t>(width) * height * channels];
    if (!p) {
        say("Not enough memory for the " + std::to_string(width) + " x " + std::to_string(height) + " image in " +
            name + ".");
    }
    return p;
}

bool anyTranslucent(const unsigned char* rgba, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i)
        if (rgba[4 * i + 3] != 255) return true;
    return false;
}

// c * a / 255, rounded to the nearest.
unsigned char scaled(unsigned c, unsigned a) { return static_cast<unsigned char>((c * a + 127) / 255); }

// Hands a decoded array to the caller. RGBA stays RGBA only when alpha is kept
// and matters; otherwise it becomes RGB composed over black (for an opaque
// image that is the colour unchanged).
ImageStatus deliver(const char* name, unsigned char* decoded, int width, int height, int channels, AlphaMode alpha,
                    ImageData& image) {
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (channels == 4 && (alpha == AlphaMode::Flatten || !anyTranslucent(decoded, pixels))) {
        unsigned char* rgb = allocate(name, width, height, 3);
        if (!rgb) {
            delete[] decoded;
            return ImageStatus::OutOfMemory;
        }
        for (std::size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) rgb[3 * i + c] = scaled(decoded[4 * i + c], decoded[4 * i + 3]);
        delete[] decoded;
        decoded = rgb;
        channels = 3;
    } else if (channels == 4 && alpha == AlphaMode::Premultiply) {
        for (std::size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) decoded[4 * i + c] = scaled(decoded[4 * i + c], decoded[4 * i + 3]);
    }
    delete[] image.pixels;
    image.pixels = decoded;
    image.width = width;
    image.height = height;
    image.channels = channels;
    return ImageStatus::Ok;
}

ImageStatus readPpm(std::FILE* file, const char* name, int maxBytes, ImageData& image) {
    // The PPM reader holds its sizes to an int itself; a smaller limit needs
    // a look at the header before the raster is allocated.
    if (maxBytes < INT_MAX) {
        PpmHeader header;
        if (readPPMHeader(file, name, header) != PpmStatus::Ok) return ImageStatus::Broken;
        if (refuseSize(name, header.width, header.height, 3, maxBytes)) return ImageStatus::TooLarge;
        std::rewind(file);
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    switch (readPPMStream(file, name, pixels, width, height)) {
        case PpmStatus::Ok:
            break;
        case PpmStatus::OutOfMemory:
            return ImageStatus::OutOfMemory;
        default:
            return ImageStatus::Broken;
    }
    return deliver(name, pixels, width, height, 3, AlphaMode::Straight, image);
}

ImageStatus decodePng(const unsigned char* bytes, std::size_t size, const char* name, AlphaMode alpha, int maxBytes,
                      ImageData& image) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
    auto broken = [name](int error) {
        say("Bad PNG file " + std::string(name) + ": " + clause(spng_strerror(error)) + ".");
        return ImageStatus::Broken;
    };
    if (!ctx) {
        say("Not enough memory to read " + std::string(name) + ".");
        return ImageStatus::OutOfMemory;
    }
    // Text, profiles and other ancillary chunks are never used: bound what
    // the decoder may hold of them.
    spng_set_chunk_limits(ctx.get(), 1u << 24, 1u << 24);
    if (int e = spng_set_png_buffer(ctx.get(), bytes, size)) return broken(e);
    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return broken(e);
    spng_trns trns{};
    const int trnsError = spng_get_trns(ctx.get(), &trns);
    if (trnsError != SPNG_OK && trnsError != SPNG_ECHUNKAVAIL) return broken(trnsError);

    const bool withAlpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                           ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || trnsError == SPNG_OK;
    const int channels = withAlpha ? 4 : 3;
    if (refuseSize(name, ihdr.width, ihdr.height, channels, maxBytes)) return ImageStatus::TooLarge;
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);

    // Every colour type and depth (1 to 16 bits, palette, grey) comes out as
    // 8-bit RGB or RGBA; tRNS becomes alpha.
    const int format = withAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t length = 0;
    if (int e = spng_decoded_image_size(ctx.get(), format, &length)) return broken(e);
    if (length != static_cast<std::size_t>(width) * height * channels) return broken(SPNG_EINTERNAL);
    unsigned char* decoded = allocate(name, width, height, channels);
    if (!decoded) return ImageStatus::OutOfMemory;
    if (int e = spng_decode_image(ctx.get(), decoded, length, format, SPNG_DECODE_TRNS)) {
        delete[] decoded;
        return broken(e);
    }
    return deliver(name, decoded, width, height, channels, alpha, image);
}

ImageStatus decodeJpeg(const unsigned char* bytes, std::size_t size, const char* name, int maxBytes, ImageData& image) {
    const std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) {
        say("Not enough memory to read " + std::string(name) + ".");
        return ImageStatus::OutOfMemory;
    }
    auto broken = [&] {
        say("Bad JPEG file " + std::string(name) + ": " + clause(tjGetErrorStr2(tj.get())) + ".");
        return ImageStatus::Broken;
    };
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(tj.get(), bytes, size, &width, &height, &subsampling, &colourSpace) != 0) return broken();
    // Tables without a frame pass the header read and leave the size unset.
    if (width <= 0 || height <= 0) {
        say("Bad JPEG file " + std::string(name) + ": the file holds no image.");
        return ImageStatus::Broken;
    }
    if (refuseSize(name, static_cast<unsigned>(width), static_cast<unsigned>(height), 3, maxBytes))
        return ImageStatus::TooLarge;

    unsigned char* decoded = allocate(name, width, height, 3);
    if (!decoded) return ImageStatus::OutOfMemory;
    // Greyscale and colour, baseline and progressive, all come out as RGB.
    // A progressive file with an absurd number of scans is refused.
    if (tjDecompress2(tj.get(), bytes, size, decoded, width, 0, height, TJPF_RGB,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        delete[] decoded;
        return broken();
    }
    return deliver(name, decoded, width, height, 3, AlphaMode::Straight, image);
}

void reportUnknown(const char* name) {
    say("Unknown image format in " + std::string(name) + ": only binary PPM (P6), PNG and JPEG are read.");
}

}  // namespace

ImageFormat imageFormatOf(const unsigned char* bytes, std::size_t size) {
    if (size >= 2 && bytes[0] == 'P' && bytes[1] == '6') return ImageFormat::Ppm;
    // Four bytes name PNG; a damaged rest of the signature is the decoder's to report.
    if (size >= 4 && std::memcmp(bytes, kPngSignature, 4) == 0) return ImageFormat::Png;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return ImageFormat::Jpeg;  // start of image
    return ImageFormat::Unknown;
}

ImageStatus decodeImage(const unsigned char* bytes, std::size_t size, const char* name, AlphaMode alpha, int maxBytes,
                        ImageData& image) {
    switch (imageFormatOf(bytes, size)) {
        case ImageFormat::Ppm: {
            std::FILE* file = fmemopen(const_cast<unsigned char*>(bytes), size, "rb");
            if (!file) {
                say("Not enough memory to read " + std::string(name) + ".");
                return ImageStatus::OutOfMemory;
            }
            const ImageStatus status = readPpm(file, name, maxBytes, image);
            std::fclose(file);
            return status;
        }
        case ImageFormat::Png:
            return decodePng(bytes, size, name, alpha, maxBytes, image);
        case ImageFormat::Jpeg:
            return decodeJpeg(bytes, size, name, maxBytes, image);
        case ImageFormat::Unknown:
            break;
    }
    reportUnknown(name);
    return ImageStatus::UnknownFormat;
}

ImageStatus readImageFile(const char* path, AlphaMode alpha, ImageData& image) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::printf("Unable to open %s!\n", path);
        std::fflush(stdout);
        return ImageStatus::CannotOpen;
    }
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> closer(file, std::fclose);

    // The first bytes decide; a PPM is then streamed, so that a file of any
    // length (even an endless one) is read no further than its header says.
    unsigned char head[8];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    const ImageFormat format = imageFormatOf(head, got);
    if (format == ImageFormat::Unknown) {
        reportUnknown(path);
        return ImageStatus::UnknownFormat;
    }
    if (format == ImageFormat::Ppm && std::fseek(file, 0, SEEK_SET) == 0) return readPpm(file, path, INT_MAX, image);

    // PNG and JPEG are decoded from memory, and so is a PPM that cannot be
    // read again from its start (a pipe). Nothing over 2 GB is held.
    std::vector<unsigned char> bytes(head, head + got);
    unsigned char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        if (bytes.size() + n > static_cast<std::size_t>(INT_MAX)) {
            say("Image too large in " + std::string(path) + ": the file is over 2 GB.");
            return ImageStatus::TooLarge;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return decodeImage(bytes.data(), bytes.size(), path, alpha, INT_MAX, image);
}
