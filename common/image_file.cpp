// Image files by content: the table of formats, the opener, and the
// decoders: binary PPM through the PPM reader, PNG through libspng, JPEG
// through libjpeg-turbo's libjpeg API.
//
// Every format takes one trip down the stream: the first bytes choose the
// decoder by the table's signatures, the decoder reads the header, the size
// is judged against the image limits (sides beyond them refused; a picture
// over the pixel budget kept as a copy reduced while its rows are read), and
// only then is the pixel array allocated and the body read. Each decoder reads from the stream itself, so
// no file is ever held whole in memory and a file longer than its image is not
// read to its end. A picture damaged after its first rows (a cut-off or
// damaged tail) is shown as far as its decoder delivers it, with one warning;
// one damaged before them is refused. EXIF orientation turns the result
// upright.
#include "image_file.h"

#include "box_reduce.h"
#include "exif_orientation.h"
#include "huge_pages.h"
#include "image_limits.h"
#include "ppm_stream.h"

#include <sys/stat.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jerror.h>
#include <jpeglib.h>
#include <spng.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// The decoders, each reading one format from the stream's first byte on.
ImageStatus readPpm(std::FILE* file, const char* name, AlphaMode, long long maxBytes, ImageData& image);
ImageStatus readPng(std::FILE* file, const char* name, AlphaMode alpha, long long maxBytes, ImageData& image);
ImageStatus readJpeg(std::FILE* file, const char* name, AlphaMode, long long maxBytes, ImageData& image);

// The formats read. A signature is the least that tells a format apart: the
// first four of PNG's eight bytes, so that a damaged rest of them is the
// decoder's to report; JPEG's start-of-image marker.
constexpr ImageFormatRow kImageFormats[] = {
    {ImageFormat::Ppm, "binary PPM (P6)", "P6", readPpm},
    {ImageFormat::Png, "PNG", "\x89PNG", readPng},
    {ImageFormat::Jpeg, "JPEG", "\xFF\xD8", readJpeg},
};

// The first bytes read to tell the format, and given back to its decoder.
constexpr std::size_t kHeadBytes = 8;
static_assert(std::ranges::all_of(kImageFormats, [](const ImageFormatRow& row) {
    return !row.signature.empty() && row.signature.size() <= kHeadBytes;
}));

const ImageFormatRow* formatRowOf(const unsigned char* bytes, std::size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(bytes), size);
    for (const ImageFormatRow& row : kImageFormats)
        if (head.starts_with(row.signature)) return &row;
    return nullptr;
}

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

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

unsigned char* allocate(const char* name, int width, int height, int channels) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * channels;
    unsigned char* p = new (std::nothrow) unsigned char[bytes];
    if (!p) {
        say("Not enough memory for the " + std::to_string(width) + " x " + std::to_string(height) + " image in " +
            name + ".");
        return nullptr;
    }
    adviseHugePages(p, bytes);
    return p;
}

bool anyTranslucent(const unsigned char* rgba, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i)
        if (rgba[4 * i + 3] != 255) return true;
    return false;
}

// c * a / 255, rounded to the nearest.
unsigned char scaled(unsigned c, unsigned a) { return static_cast<unsigned char>((c * a + 127) / 255); }

// Turns a decoded array upright as its EXIF orientation says. Without the
// memory for the turned copy the picture is shown as stored.
unsigned char* orient(const char* name, unsigned char* decoded, int& width, int& height, int channels,
                      int orientation) {
    if (orientation < 2 || orientation > 8) return decoded;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * channels;
    auto* upright = new (std::nothrow) unsigned char[bytes];
    if (!upright) {
        say("Not enough memory to turn " + std::string(name) + " upright; it is shown as stored.");
        return decoded;
    }
    adviseHugePages(upright, bytes);
    orientPixels(decoded, width, height, channels, orientation, upright);
    delete[] decoded;
    if (orientationSwapsSides(orientation)) std::swap(width, height);
    return upright;
}

// Hands a decoded array to the caller, upright. RGBA stays RGBA only when
// alpha is kept and matters; otherwise it becomes RGB composed over black (for
// an opaque image that is the colour unchanged). A reduced copy of a
// fullWidth x fullHeight picture says so in one line.
ImageStatus deliver(const char* name, unsigned char* decoded, int width, int height, int channels, AlphaMode alpha,
                    int orientation, ImageData& image, int fullWidth = 0, int fullHeight = 0) {
    decoded = orient(name, decoded, width, height, channels, orientation);
    if (fullWidth > 0) {
        if (orientationSwapsSides(orientation)) std::swap(fullWidth, fullHeight);
        reportReduced(name, fullWidth, fullHeight, width, height);
    }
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

// A raster too large to keep, averaged in boxes as its rows are read. A short
// raster ends in black, as the PPM reader's own does.
ImageStatus readPpmReduced(std::FILE* file, const char* name, const PpmHeader& header, int factor, ImageData& image) {
    const int width = header.width, height = header.height;
    const int keptWidth = reducedSide(width, factor), keptHeight = reducedSide(height, factor);
    unsigned char* kept = allocate(name, keptWidth, keptHeight, 3);
    if (!kept) return ImageStatus::OutOfMemory;
    BoxReducer reducer(width, height, 3, factor, kept);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    std::size_t got = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t n = std::fread(row.data(), 1, row.size(), file);
        got += n;
        if (n < row.size()) {  // the raster has ended: black from here on
            std::fill(row.begin() + static_cast<std::ptrdiff_t>(n), row.end(), 0);
            reducer.addRow(row.data());
            reducer.addBlankRows(height - y - 1);
            break;
        }
        reducer.addRow(row.data());
    }
    const std::size_t size = row.size() * static_cast<std::size_t>(height);
    if (got < size) say("Short PPM raster in " + std::string(name) + ": " + std::to_string(got) + " of " +
                        std::to_string(size) + " bytes, the rest is black.");
    return deliver(name, kept, keptWidth, keptHeight, 3, AlphaMode::Straight, 1, image, width, height);
}

ImageStatus readPpm(std::FILE* file, const char* name, AlphaMode, long long maxBytes, ImageData& image) {
    PpmHeader header;
    if (readPPMHeader(file, name, header) != PpmStatus::Ok) return ImageStatus::Broken;
    if (refuseImageSides(name, static_cast<unsigned>(header.width), static_cast<unsigned>(header.height)))
        return ImageStatus::TooLarge;
    const int factor = reductionFactor(static_cast<unsigned>(header.width), static_cast<unsigned>(header.height), 3,
                                       maxBytes);
    if (factor > 1 && static_cast<long long>(header.width) * header.height > kMaxStreamedPixels) {
        reportImageTooLarge(name, static_cast<unsigned>(header.width), static_cast<unsigned>(header.height));
        return ImageStatus::TooLarge;
    }
    if (factor > 1) return readPpmReduced(file, name, header, factor, image);
    unsigned char* pixels = nullptr;
    switch (readPPMRaster(file, name, header, pixels)) {
        case PpmStatus::Ok: return deliver(name, pixels, header.width, header.height, 3, AlphaMode::Straight, 1, image);
        case PpmStatus::OutOfMemory: return ImageStatus::OutOfMemory;
        default: break;
    }
    return ImageStatus::Broken;
}

// Bytes a PNG may take before its picture's size is known to the budget:
// the signature, the header and the ancillary chunks before the picture,
// which the decoder holds to 16 MiB each. After the header come at most twice
// the raw rows (deflate's stored blocks and the chunk framing add far less),
// so an endless stream of chunks, empty IDATs or empty deflate blocks is
// answered after a bounded read.
constexpr long long kPngHeaderBytes = 1LL << 26;
constexpr long long kPngSlackBytes = 1LL << 20;

// The stream as libspng reads it, at most `budget` more bytes.
struct PngSource {
    std::FILE* file;
    long long budget;
    bool spent;
};

int readPngSource(spng_ctx*, void* user, void* to, std::size_t length) {
    auto* source = static_cast<PngSource*>(user);
    if (static_cast<unsigned long long>(length) > static_cast<unsigned long long>(source->budget)) {
        source->spent = true;
        return SPNG_IO_EOF;
    }
    const std::size_t got = std::fread(to, 1, length, source->file);
    source->budget -= static_cast<long long>(got);
    if (got == length) return 0;
    return std::ferror(source->file) ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

// The rows as stored before compression: a filter byte and the packed
// samples of each row (interlacing adds a little, within the budget's slack).
long long rawPngBytes(const spng_ihdr& ihdr) {
    const int samples = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                        : ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                        : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                                                             : 1;
    const long long rowBits = static_cast<long long>(ihdr.width) * samples * ihdr.bit_depth;
    return ((rowBits + 7) / 8 + 1) * static_cast<long long>(ihdr.height);
}

ImageStatus readPng(std::FILE* file, const char* name, AlphaMode alpha, long long maxBytes, ImageData& image) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
    PngSource source{file, kPngHeaderBytes, false};
    auto broken = [name, &source](int error) {
        say("Bad PNG file " + std::string(name) + ": " +
            (source.spent ? std::string("the file is far longer than its image needs") : clause(spng_strerror(error))) +
            ".");
        return ImageStatus::Broken;
    };
    if (!ctx) {
        say("Not enough memory to read " + std::string(name) + ".");
        return ImageStatus::OutOfMemory;
    }
    // Text, profiles and other ancillary chunks are never used: bound what
    // the decoder may hold of them.
    spng_set_chunk_limits(ctx.get(), 1u << 24, 1u << 24);
    if (int e = spng_set_png_stream(ctx.get(), readPngSource, &source)) return broken(e);
    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return broken(e);
    // Sides are at most 2^31 - 1 (the decoder checks), so this cannot wrap.
    source.budget += 2 * rawPngBytes(ihdr) + kPngSlackBytes;
    spng_trns trns{};
    const int trnsError = spng_get_trns(ctx.get(), &trns);
    if (trnsError != SPNG_OK && trnsError != SPNG_ECHUNKAVAIL) return broken(trnsError);

    const bool withAlpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                           ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || trnsError == SPNG_OK;
    const int channels = withAlpha ? 4 : 3;
    if (refuseImageSides(name, ihdr.width, ihdr.height)) return ImageStatus::TooLarge;
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
    const int factor = reductionFactor(ihdr.width, ihdr.height, channels, maxBytes);
    if (factor > 1 && static_cast<long long>(width) * height > kMaxStreamedPixels) {
        reportImageTooLarge(name, ihdr.width, ihdr.height);
        return ImageStatus::TooLarge;
    }
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    if (factor > 1 && interlaced) {
        // Its passes cover the picture seven times over; averaging them as
        // they come would need the whole picture's sums at once.
        say("Interlaced PNG " + std::string(name) + " is " + std::to_string(width) + " x " + std::to_string(height) +
            ": too large to keep, and only a PNG that is not interlaced is reduced as it is read.");
        return ImageStatus::TooLarge;
    }
    const int keptWidth = reducedSide(width, factor), keptHeight = reducedSide(height, factor);

    // Every colour type and depth (1 to 16 bits, palette, grey) comes out as
    // 8-bit RGB or RGBA; tRNS becomes alpha.
    const int format = withAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t length = 0;
    if (int e = spng_decoded_image_size(ctx.get(), format, &length)) return broken(e);
    if (length != static_cast<std::size_t>(width) * height * channels) return broken(SPNG_EINTERNAL);
    unsigned char* decoded = allocate(name, keptWidth, keptHeight, channels);
    if (!decoded) return ImageStatus::OutOfMemory;
    if (interlaced) {
        if (int e = spng_decode_image(ctx.get(), decoded, length, format, SPNG_DECODE_TRNS)) {
            delete[] decoded;
            return broken(e);
        }
    } else {
        // Row by row: a reduced picture is averaged as the rows come, and a
        // picture damaged after its first rows still shows them.
        if (int e = spng_decode_image(ctx.get(), nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE)) {
            delete[] decoded;
            return broken(e);
        }
        const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
        std::vector<unsigned char> row(factor > 1 ? rowBytes : 0);
        BoxReducer reducer(width, height, channels, factor, decoded);
        int rows = 0, error = 0;
        while (rows < height) {
            unsigned char* to = factor > 1 ? row.data() : decoded + rows * rowBytes;
            const int e = spng_decode_row(ctx.get(), to, rowBytes);
            if (e != SPNG_OK && e != SPNG_EOI) {
                error = e;
                break;
            }
            if (factor > 1) reducer.addRow(row.data());
            ++rows;
            if (e == SPNG_EOI) break;
        }
        if (error != 0) {
            if (rows == 0 || source.spent) {
                delete[] decoded;
                return broken(error);
            }
            // The rows that never came are black, transparent with alpha.
            if (factor > 1) {
                reducer.addBlankRows(height - reducer.rowsAdded());
            } else {
                std::fill(decoded + rows * rowBytes, decoded + height * rowBytes, 0);
            }
            say("Damaged PNG file " + std::string(name) + ": " + clause(spng_strerror(error)) +
                "; shown as far as it could be decoded.");
        }
    }
    // An eXIf chunk the decoder cannot read is no reason to refuse the picture.
    spng_exif exif{};
    const int orientation =
        spng_get_exif(ctx.get(), &exif) == SPNG_OK
            ? exifOrientation(reinterpret_cast<const unsigned char*>(exif.data), exif.length)
            : 1;
    return factor > 1 ? deliver(name, decoded, keptWidth, keptHeight, channels, alpha, orientation, image, width, height)
                      : deliver(name, decoded, width, height, channels, alpha, orientation, image);
}

// Bytes a JPEG may take before its frame header has been read: markers,
// tables and application data (profiles, thumbnails) are far shorter. After
// the header the rest may be several times the raw pixels, more than any
// encoder writes; a file longer than that is not read to its end.
constexpr long long kJpegHeaderBytes = 1LL << 24;
constexpr long long kJpegBytesPerSample = 4;
constexpr long long kJpegWorkBytes = 1LL << 29;  // libjpeg's own memory for one picture
// A progressive file with more scans is refused. Encoders write about ten
// (libjpeg's default script) and rarely more than twenty; each scan of a
// large image costs a pass over all its coefficients, so a few kilobytes of
// empty scans must not buy minutes.
constexpr int kJpegMaxScans = 64;

struct JpegErrors {
    jpeg_error_mgr pub;  // first: libjpeg hands back its address
    std::jmp_buf escape;
    char text[JMSG_LENGTH_MAX];
    int warnings;
    char firstWarning[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFails(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->text);
    std::longjmp(errors->escape, 1);
}

// A warning (a cut-off or damaged file) before the first row of the picture
// is out ends the reading: there is nothing to show (a damaged header, a
// header that claims a picture its data never hold, a progressive file,
// which is read whole before its first row). Later ones are counted and the
// decoding goes on, as libjpeg's own tools do, so what can be decoded is
// shown. Trace messages are dropped.
void jpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline == 0) jpegFails(cinfo);
    if (errors->warnings++ == 0) (*cinfo->err->format_message)(cinfo, errors->firstWarning);
}

void limitScans(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kJpegMaxScans) return;
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->text, sizeof errors->text, "the image has more than %d scans", kJpegMaxScans);
    std::longjmp(errors->escape, 1);
}

// The stream as libjpeg reads it, at most `budget` more bytes.
struct JpegSource {
    jpeg_source_mgr pub;  // first: libjpeg hands back its address
    std::FILE* file;
    long long budget;
    const char* overBudget;  // why running out of budget ends the reading
    bool spent;
    JOCTET buffer[1 << 14];
};

void jpegSourceStarts(j_decompress_ptr) {}
void jpegSourceEnds(j_decompress_ptr) {}

boolean fillJpegInput(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    const auto want = static_cast<std::size_t>(std::min<long long>(sizeof source->buffer, source->budget));
    std::size_t got = want > 0 ? std::fread(source->buffer, 1, want, source->file) : 0;
    source->budget -= static_cast<long long>(got);
    if (got == 0) {
        source->spent = want == 0;
        if (source->spent) ERREXIT(cinfo, JERR_INPUT_EOF);  // the budget names the reason
        // As libjpeg's own sources do at the end of a file: a warning, then
        // an end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

void skipJpegInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = cinfo->src;
    auto left = static_cast<std::size_t>(count);
    while (left > source->bytes_in_buffer) {
        left -= source->bytes_in_buffer;
        fillJpegInput(cinfo);
    }
    source->next_input_byte += left;
    source->bytes_in_buffer -= left;
}

// The libjpeg calls, apart from anything with a destructor: a failure
// longjmps back into this frame. On Broken, `errors.text` says why.
ImageStatus decodeJpegStream(std::FILE* file, const char* name, long long maxBytes, JpegErrors& errors,
                             std::vector<unsigned char>& rowBuffer, std::optional<BoxReducer>& reducer,
                             unsigned char*& pixels, int& width, int& height,
                             int& fullWidth, int& fullHeight, int& orientation) {
    jpeg_decompress_struct cinfo{};
    JpegSource source{};
    jpeg_progress_mgr progress{};
    unsigned char* volatile decoded = nullptr;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegFails;
    errors.pub.emit_message = jpegMessage;
    if (setjmp(errors.escape)) {
        ImageStatus status = ImageStatus::Broken;
        if (source.spent) {
            std::snprintf(errors.text, sizeof errors.text, "%s", source.overBudget);
        } else if (errors.pub.msg_code == JERR_IMAGE_TOO_BIG) {
            // libjpeg decodes at most 65500 a side; beyond that the picture is
            // too large like any other.
            reportImageTooLarge(name, cinfo.image_width, cinfo.image_height);
            status = ImageStatus::TooLarge;
        } else if (errors.pub.msg_code == JERR_NO_BACKING_STORE) {
            std::snprintf(errors.text, sizeof errors.text, "decoding it needs more than %lld MiB",
                          kJpegWorkBytes >> 20);
        }
        jpeg_destroy_decompress(&cinfo);
        delete[] decoded;
        return status;
    }
    jpeg_create_decompress(&cinfo);
    source.pub.init_source = jpegSourceStarts;
    source.pub.fill_input_buffer = fillJpegInput;
    source.pub.skip_input_data = skipJpegInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = jpegSourceEnds;
    source.file = file;
    source.budget = kJpegHeaderBytes;
    source.overBudget = "the header is longer than 16777216 bytes";
    cinfo.src = &source.pub;
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
    // A progressive picture is held whole as coefficients while its scans
    // come; beyond this it is refused rather than swapped (libjpeg has no
    // backing store here).
    cinfo.mem->max_memory_to_use = kJpegWorkBytes;
    // EXIF lives in APP1 segments, each at most 64 KiB; the header budget
    // bounds how many are kept.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);

    if (jpeg_read_header(&cinfo, FALSE) != JPEG_HEADER_OK) {  // tables without a frame
        std::snprintf(errors.text, sizeof errors.text, "the file holds no image");
        jpeg_destroy_decompress(&cinfo);
        return ImageStatus::Broken;
    }
    if (refuseImageSides(name, cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return ImageStatus::TooLarge;
    }
    fullWidth = static_cast<int>(cinfo.image_width);
    fullHeight = static_cast<int>(cinfo.image_height);
    orientation = 1;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (const int o = jpegExifOrientation(m->data, m->data_length)) {
            orientation = o;  // the first EXIF segment counts
            break;
        }
    }
    source.budget +=
        kJpegBytesPerSample * static_cast<long long>(fullWidth) * fullHeight * std::max(cinfo.num_components, 1);
    source.overBudget = "the file is far longer than its image needs";

    // Greyscale and colour, baseline and progressive, all come out as RGB.
    cinfo.out_color_space = JCS_RGB;
    // A picture beyond the budget is decoded smaller by libjpeg itself, at the
    // largest of 7/8 ... 1/8 that fits; what 1/8 cannot bring within a
    // caller's own smaller limit is averaged further as the rows come.
    if (reductionFactor(cinfo.image_width, cinfo.image_height, 3, maxBytes) > 1) {
        for (int eighths = 7; eighths >= 1; --eighths) {
            cinfo.scale_num = static_cast<unsigned>(eighths);
            cinfo.scale_denom = 8;
            jpeg_calc_output_dimensions(&cinfo);
            if (reductionFactor(cinfo.output_width, cinfo.output_height, 3, maxBytes) == 1) break;
        }
    }
    jpeg_calc_output_dimensions(&cinfo);
    const int scaledWidth = static_cast<int>(cinfo.output_width), scaledHeight = static_cast<int>(cinfo.output_height);
    const int factor = reductionFactor(cinfo.output_width, cinfo.output_height, 3, maxBytes);
    width = reducedSide(scaledWidth, factor);
    height = reducedSide(scaledHeight, factor);

    decoded = allocate(name, width, height, 3);
    if (!decoded) {
        jpeg_destroy_decompress(&cinfo);
        return ImageStatus::OutOfMemory;
    }
    jpeg_start_decompress(&cinfo);
    // The rows below are written into a buffer of the size computed above: a
    // decoder that chose another shape must not write past it.
    if (cinfo.output_components != 3 || static_cast<int>(cinfo.output_width) != scaledWidth ||
        static_cast<int>(cinfo.output_height) != scaledHeight)
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    const std::size_t rowBytes = static_cast<std::size_t>(scaledWidth) * 3;
    if (factor == 1) {
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = decoded + cinfo.output_scanline * rowBytes;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    } else {
        rowBuffer.resize(rowBytes);
        reducer.emplace(scaledWidth, scaledHeight, 3, factor, decoded);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = rowBuffer.data();
            jpeg_read_scanlines(&cinfo, &row, 1);
            reducer->addRow(row);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    pixels = decoded;
    return ImageStatus::Ok;
}

ImageStatus readJpeg(std::FILE* file, const char* name, AlphaMode, long long maxBytes, ImageData& image) {
    JpegErrors errors{};
    // Made here: the decoder's frame longjmps, past no destructor.
    std::vector<unsigned char> rowBuffer;
    std::optional<BoxReducer> reducer;
    unsigned char* decoded = nullptr;
    int width = 0, height = 0, fullWidth = 0, fullHeight = 0, orientation = 1;
    const ImageStatus status = decodeJpegStream(file, name, maxBytes, errors, rowBuffer, reducer, decoded, width, height,
                                                fullWidth, fullHeight, orientation);
    if (status == ImageStatus::Broken) say("Bad JPEG file " + std::string(name) + ": " + clause(errors.text) + ".");
    if (status != ImageStatus::Ok) return status;
    if (errors.warnings > 0)
        say("Damaged JPEG file " + std::string(name) + ": " + clause(errors.firstWarning) +
            "; shown as far as it could be decoded.");
    const bool reduced = width != fullWidth || height != fullHeight;
    return deliver(name, decoded, width, height, 3, AlphaMode::Straight, orientation, image, reduced ? fullWidth : 0,
                   fullHeight);
}

void reportCannotOpen(const char* path) {
    std::printf("Unable to open %s!\n", path);
    std::fflush(stdout);
}

// A stream that gives back the first bytes, read to tell the format, before
// the rest of `rest`: a pipe cannot be read again from its start.
struct Prefixed {
    unsigned char head[kHeadBytes];
    std::size_t size;
    std::size_t at;
    std::FILE* rest;
};

ssize_t readPrefixed(void* cookie, char* to, std::size_t count) {
    auto* p = static_cast<Prefixed*>(cookie);
    if (p->at < p->size) {
        const std::size_t n = std::min(count, p->size - p->at);
        std::memcpy(to, p->head + p->at, n);
        p->at += n;
        return static_cast<ssize_t>(n);
    }
    const std::size_t got = std::fread(to, 1, count, p->rest);
    return got == 0 && std::ferror(p->rest) ? -1 : static_cast<ssize_t>(got);
}

ImageStatus readImageStream(std::FILE* file, const char* name, AlphaMode alpha, long long maxBytes,
                            ImageData& image) {
    Prefixed prefixed{};
    prefixed.size = std::fread(prefixed.head, 1, sizeof prefixed.head, file);
    prefixed.rest = file;
    if (prefixed.size == 0 && std::ferror(file)) {
        reportCannotOpen(name);
        return ImageStatus::CannotOpen;
    }
    const ImageFormatRow* format = formatRowOf(prefixed.head, prefixed.size);
    if (!format) {
        say(unknownImageFormatMessage(name));
        return ImageStatus::UnknownFormat;
    }
    const File stream(fopencookie(&prefixed, "rb", {readPrefixed, nullptr, nullptr, nullptr}), std::fclose);
    if (!stream) {
        say("Not enough memory to read " + std::string(name) + ".");
        return ImageStatus::OutOfMemory;
    }
    return format->read(stream.get(), name, alpha, maxBytes, image);
}

}  // namespace

std::span<const ImageFormatRow> imageFormats() { return kImageFormats; }

ImageFormat imageFormatOf(const unsigned char* bytes, std::size_t size) {
    const ImageFormatRow* row = formatRowOf(bytes, size);
    return row ? row->format : ImageFormat::Unknown;
}

std::string unknownImageFormatMessage(std::string_view name) {
    std::string formats;
    const std::size_t count = std::size(kImageFormats);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) formats += i + 1 == count ? " and " : ", ";
        formats += kImageFormats[i].name;
    }
    return "Unknown image format in " + std::string(name) + ": only " + formats + " are read.";
}

std::FILE* openImageFile(const char* path) {
    // fopen opens a folder too; reading it then fails with no useful word.
    std::FILE* file = std::fopen(path, "rb");
    struct stat info {};
    if (file && (::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file) reportCannotOpen(path);
    return file;
}

ImageStatus decodeImage(const unsigned char* bytes, std::size_t size, const char* name, AlphaMode alpha, int maxBytes,
                        ImageData& image) {
    if (size == 0) {  // fmemopen takes no empty buffer
        say(unknownImageFormatMessage(name));
        return ImageStatus::UnknownFormat;
    }
    const File file(fmemopen(const_cast<unsigned char*>(bytes), size, "rb"), std::fclose);
    if (!file) {
        say("Not enough memory to read " + std::string(name) + ".");
        return ImageStatus::OutOfMemory;
    }
    return readImageStream(file.get(), name, alpha, maxBytes, image);
}

ImageStatus readImageFile(const char* path, AlphaMode alpha, ImageData& image) {
    const File file(openImageFile(path), std::fclose);
    if (!file) return ImageStatus::CannotOpen;
    return readImageStream(file.get(), path, alpha, LLONG_MAX, image);
}
