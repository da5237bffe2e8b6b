// Image files of any format the suite reads (the table below).
//
// The decoder is chosen by the file's first bytes, never by its name. Every
// format ends up as 8-bit rows, top row first, tightly packed (hand them to GL
// with an unpack alignment of 1): RGB, or RGBA when the caller keeps alpha and
// the image has a pixel that is not opaque. The array is made with new[] and
// belongs to the caller.
//
// Every failure prints one line on standard output that names the file, and
// leaves the caller's image as it was. A reduced copy, and a damaged picture
// shown as far as it was decoded, say so in one line too. JPEG and PNG
// pictures are turned upright by their EXIF orientation. A binary PPM goes through the PPM reader
// and keeps its messages.
//
// To read one more format: its reader, a value of ImageFormat and a row in
// the table of image_file.cpp. The refusal of an unknown format names the
// formats from the table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

// What becomes of alpha. Straight keeps the colours as written beside their
// alpha. Premultiply scales each colour by its alpha, rounded, as filtering
// and blending need it: a transparent texel then lends its neighbours no
// colour of its own. Flatten composes every pixel over black, the colour the
// viewer shows behind an image, and always gives RGB: the colours of
// Premultiply without the alpha.
enum class AlphaMode { Straight, Premultiply, Flatten };

struct ImageData {
    int width = 0;
    int height = 0;
    int channels = 0;                 // 3 (RGB) or 4 (RGBA)
    unsigned char* pixels = nullptr;  // width * height * channels bytes, rows top first
};

enum class ImageStatus { Ok, CannotOpen, UnknownFormat, Broken, TooLarge, OutOfMemory };

enum class ImageFormat { Unknown, Ppm, Png, Jpeg };

// A decoder: reads the picture from `file` (positioned at the first byte of
// the file), naming it `name` in messages, keeping within `maxBytes` of
// pixels as decodeImage says.
using ImageReader = ImageStatus (*)(std::FILE* file, const char* name, AlphaMode alpha, long long maxBytes,
                                    ImageData& image);

// One format the suite reads.
struct ImageFormatRow {
    ImageFormat format;
    const char* name;            // as messages name it
    std::string_view signature;  // the first bytes, as many as tell the format apart
    ImageReader read;
};

// Every format read, in the order messages name them.
std::span<const ImageFormatRow> imageFormats();

// The format whose signature the first bytes begin with. A signature is no
// longer than tells the format apart, so that a file cut off or damaged after
// it is reported by its decoder.
ImageFormat imageFormatOf(const unsigned char* bytes, std::size_t size);

// The one line that refuses a file in no format of the table, without its
// line feed: "Unknown image format in <name>: only <formats> are read."
std::string unknownImageFormatMessage(std::string_view name);

// Opens a file to read an image from. A path that cannot be opened, or that
// names a folder, gives "Unable to open <path>!" and null.
std::FILE* openImageFile(const char* path);

// Reads the file at `path` into `image`.
ImageStatus readImageFile(const char* path, AlphaMode alpha, ImageData& image);

// Decodes a whole file held in memory, naming it `name` in messages. An image
// of more than `maxBytes` bytes (width * height * channels while it is
// decoded) is kept as a reduced copy within them, as one over the pixel
// budget is (image_limits.h).
ImageStatus decodeImage(const unsigned char* bytes, std::size_t size, const char* name, AlphaMode alpha, int maxBytes,
                        ImageData& image);
