// Opening camera photos and scans through the image loader: a 4032 x 3024
// JPEG (a 12-megapixel phone photo) read whole, a JPEG far over the pixel
// budget and a 14000 x 6000 PNG scan, both read as reduced copies. The files
// are written once, row by row with libjpeg and libspng, into a temporary
// folder. Run it as
//   build/common/image_open_bench
// The huge one is 20000 x 12500 (250 megapixels) unless
// IMAGE_BENCH_GIGAPIXEL=1 asks for 40000 x 25000 (writing it takes a while).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <spng.h>

#include "image_file.h"

namespace {

namespace fs = std::filesystem;

// A smooth picture with some detail, as photos have: gradients and a pattern.
void writeJpeg(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::exit(1);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<unsigned char>(x * 255 / width);
            row[3 * x + 1] = static_cast<unsigned char>(y * 255 / height);
            row[3 * x + 2] = static_cast<unsigned char>(((x / 16 + y / 16) % 2) * 120 + (x ^ y) % 32);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// A scan: paper-coloured with lines of dark text-like marks.
void writePng(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::exit(1);
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, file);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_ihdr ihdr{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8,
                   SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    if (spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE)) std::exit(1);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool ink = (y % 40) < 14 && ((x * 7 + y) % 23) < 9;
            row[3 * x] = ink ? 40 : 240;
            row[3 * x + 1] = ink ? 40 : static_cast<unsigned char>(232 + x % 5);
            row[3 * x + 2] = ink ? 60 : 215;
        }
        const int e = spng_encode_row(ctx, row.data(), row.size());
        if (e != SPNG_OK && e != SPNG_EOI) std::exit(1);
    }
    spng_ctx_free(ctx);
    std::fclose(file);
}

struct Photos {
    fs::path folder;
    std::string phone, huge, scan;
    Photos() {
        folder = fs::temp_directory_path() / ("image_open_bench_" + std::to_string(getpid()));
        fs::create_directories(folder);
        phone = (folder / "phone.jpg").string();
        huge = (folder / "huge.jpg").string();
        writeJpeg(phone, 4032, 3024);
        const bool giga = std::getenv("IMAGE_BENCH_GIGAPIXEL") && std::string(std::getenv("IMAGE_BENCH_GIGAPIXEL")) == "1";
        writeJpeg(huge, giga ? 40000 : 20000, giga ? 25000 : 12500);
        scan = (folder / "scan.png").string();
        writePng(scan, 14000, 6000);
    }
    ~Photos() { fs::remove_all(folder); }
};

Photos& photos() {
    static Photos p;
    return p;
}

void open(benchmark::State& state, const std::string& path) {
    // (The reduced copy says so in one line per opening.)
    for (auto _ : state) {
        ImageData image;
        if (readImageFile(path.c_str(), AlphaMode::Premultiply, image) != ImageStatus::Ok)
            state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(image.pixels);
        state.counters["kept_pixels"] = static_cast<double>(image.width) * image.height;
        delete[] image.pixels;
    }
}

void BM_OpenPhoneJpeg(benchmark::State& state) { open(state, photos().phone); }
void BM_OpenHugeJpegReduced(benchmark::State& state) { open(state, photos().huge); }

BENCHMARK(BM_OpenPhoneJpeg)->Unit(benchmark::kMillisecond);
void BM_OpenScanPngReduced(benchmark::State& state) { open(state, photos().scan); }

BENCHMARK(BM_OpenHugeJpegReduced)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenScanPngReduced)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
