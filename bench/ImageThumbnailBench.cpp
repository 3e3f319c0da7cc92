// What a notification image's thumbnail costs on the reference phone, the
// floors beside it, and what the worst input the codec accepts costs.
//
// The picture: a 4000 x 3000 (12-megapixel) photo-like JPEG (gradients and
// noise, quality 85), encoded once at start. The screen: 375 points at scale
// 3, so the banner is at most 1125 x 562.5 pixels and the thumbnail fits
// within 1125 pixels on its longer side: 1125 x 844 (3000 x 1125 / 4000 =
// 843.75, rounded to the nearest).
//
//  - Thumbnail: the kit's codec (platform::imagecodec::LinuxImageCodec),
//    which decodes at the DCT scale 3/8 (1500 x 1125, the smallest n/8 not
//    below the target) and resamples once with stb to 1125 x 844.
//  - ThumbnailFloor: the same work written directly: libjpeg-turbo on the
//    same bytes at 3/8, then one stbir_resize_uint8 to the same size.
//  - WholeResize: ImageUtils::resize on a simulated world holding that codec
//    and the reference screen: the thumbnail, its centred crop to 1125 x 562
//    and the PNG encoding of the crop (what a notification's banner costs).
//  - WholeResizeFloor: the same steps with the libraries called directly:
//    libjpeg at 3/8, stbir to 1125 x 844, the centred rows copied out, libpng
//    at the codec's settings (deflate level 3, Paeth).
// Goal: the thumbnail within 1.5 x of its floor, the whole resize too.
//
//  - Worst/<input>: the thumbnail of the worst input of each format that the
//    codec's limits (platform/ImageCodec.hpp) admit: the largest dimensions,
//    the smallest file; and hostile files it must refuse cheaply. Counters:
//    cpu_ms and peak_MB, one thumbnail in a child process (the CPU time of
//    the best of three runs; the growth of the peak resident set over the
//    resident set before), and x_photo_cpu, x_photo_mem: those figures over
//    the photo's. Goal: no accepted input over 4 x the photo's time or
//    memory.
#include "support/ProcessCpu.hpp"
#include "support/SmokeRun.hpp"
#include "OrvaneActions/utils/ImageUtils.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/sim/World.hpp"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <malloc.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#pragma GCC diagnostic push
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr double kScreenWidthPoints = 375;
constexpr double kScreenScale = 3;
// max(w, h) of the banner, w = 375 x 3, h = 375 / 2 x 3.
constexpr auto kMaxPixelSize = static_cast<std::uint32_t>(kScreenWidthPoints * kScreenScale);

using Bytes = std::vector<std::uint8_t>;

// A JPEG of `width` x `height` whose rows `row(y, out)` writes (rgb).
template <typename Row>
Bytes encodeJpeg(std::uint32_t width, std::uint32_t height, int quality, bool progressive, bool fullChroma, Row row) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (fullChroma) {
        for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes pixels(std::size_t{width} * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        row(cinfo.next_scanline, pixels.data());
        JSAMPROW rows[1] = {pixels.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

const Bytes& photo() {
    static const Bytes bytes = [] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-12, 12);
        return encodeJpeg(kWidth, kHeight, 85, false, false, [&](std::uint32_t y, std::uint8_t* out) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const int base[3] = {static_cast<int>(x * 255 / kWidth), static_cast<int>(y * 255 / kHeight),
                                     static_cast<int>(((x / 97) ^ (y / 61)) & 0xFF)};
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
            }
        });
    }();
    return bytes;
}

void BM_Thumbnail(benchmark::State& state) {
    const auto& bytes = photo();
    platform::imagecodec::LinuxImageCodec codec;
    platform::PixelSize size;
    for (auto _ : state) {
        auto thumbnail = codec.thumbnail(bytes, kMaxPixelSize);
        if (!thumbnail.ok()) {
            state.SkipWithError(thumbnail.error().message.c_str());
            return;
        }
        size = thumbnail->size();
        benchmark::DoNotOptimize(thumbnail->pixels.data());
    }
    state.counters["width"] = size.width;
    state.counters["height"] = size.height;
    state.counters["jpeg_kB"] = static_cast<double>(bytes.size()) / 1000;
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->MinTime(orvane::bench::minTime(2));

// The floors' thumbnail, the libraries called directly: libjpeg-turbo at 3/8
// into `scaled`, then one stb resample to `target` into `out`.
void floorThumbnail(const std::vector<std::uint8_t>& bytes, platform::PixelSize target,
                    std::vector<std::uint8_t>& scaled, std::vector<std::uint8_t>& out) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 3;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t{cinfo.output_width} * 3;
    scaled.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = scaled.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    stbir_resize_uint8(scaled.data(), width, height, 0, out.data(), static_cast<int>(target.width),
                       static_cast<int>(target.height), 0, 3);
}

void BM_ThumbnailFloor(benchmark::State& state) {
    const auto& bytes = photo();
    const platform::PixelSize target = platform::fitWithin({kWidth, kHeight}, kMaxPixelSize);
    std::vector<std::uint8_t> scaled;
    std::vector<std::uint8_t> out(std::size_t{target.width} * target.height * 3);
    for (auto _ : state) {
        floorThumbnail(bytes, target, scaled, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["width"] = target.width;
    state.counters["height"] = target.height;
}
BENCHMARK(BM_ThumbnailFloor)->Unit(benchmark::kMillisecond)->MinTime(orvane::bench::minTime(2));

void BM_WholeResize(benchmark::State& state) {
    const auto& bytes = photo();
    platform::sim::World::Options options;
    options.imageCodec = std::make_shared<platform::imagecodec::LinuxImageCodec>();
    platform::sim::World world(options);
    const platform::PointSize banner{kScreenWidthPoints, kScreenWidthPoints / 2};
    std::size_t pngBytes = 0;
    for (auto _ : state) {
        const auto resized = orvane::ImageUtils::resize(bytes, banner);
        if (!resized || *resized == bytes) {
            state.SkipWithError("the resize gave no banner");
            return;
        }
        pngBytes = resized->size();
        benchmark::DoNotOptimize(resized->data());
    }
    state.counters["png_kB"] = static_cast<double>(pngBytes) / 1000;
}
BENCHMARK(BM_WholeResize)->Unit(benchmark::kMillisecond)->MinTime(orvane::bench::minTime(2));

void BM_WholeResizeFloor(benchmark::State& state) {
    const auto& bytes = photo();
    const platform::PixelSize target = platform::fitWithin({kWidth, kHeight}, kMaxPixelSize);
    const auto bannerHeight = static_cast<std::uint32_t>(kScreenWidthPoints / 2 * kScreenScale);
    std::vector<std::uint8_t> scaled;
    std::vector<std::uint8_t> thumbnail(std::size_t{target.width} * target.height * 3);
    std::size_t pngBytes = 0;
    for (auto _ : state) {
        floorThumbnail(bytes, target, scaled, thumbnail);
        // The centred crop, copied out as the codec's crop does.
        const std::size_t rowBytes = std::size_t{target.width} * 3;
        const std::uint32_t top = (target.height - bannerHeight) / 2;
        std::vector<std::uint8_t> banner(thumbnail.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                                         thumbnail.begin() +
                                             static_cast<std::ptrdiff_t>((top + bannerHeight) * rowBytes));
        std::vector<png_bytep> rows(bannerHeight);
        for (std::uint32_t y = 0; y < bannerHeight; ++y) rows[y] = banner.data() + y * rowBytes;
        std::vector<std::uint8_t> png;
        png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(writer);
        png_set_write_fn(
            writer, &png,
            [](png_structp p, png_bytep data, png_size_t length) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
                out->insert(out->end(), data, data + length);
            },
            [](png_structp) {});
        png_set_IHDR(writer, info, target.width, bannerHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(writer, 3);
        png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
        png_write_info(writer, info);
        png_write_image(writer, rows.data());
        png_write_end(writer, nullptr);
        png_destroy_write_struct(&writer, &info);
        pngBytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_kB"] = static_cast<double>(pngBytes) / 1000;
}
BENCHMARK(BM_WholeResizeFloor)->Unit(benchmark::kMillisecond)->MinTime(orvane::bench::minTime(2));

// ---- The worst inputs the limits admit, and hostile ones -------------------

void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A GIF whose logical screen is width x height and whose one frame, at the
// top left, frameWidth x frameHeight pixels of one colour, LZW-coded as
// tightly as the format allows (codes up to 12 bits, a clear code when they
// run out).
Bytes constantGif(std::uint16_t width, std::uint16_t height, std::uint16_t frameWidth, std::uint16_t frameHeight) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, width);
    put16(out, height);
    out.insert(out.end(), {0x81, 0, 0}); // a global table of 4 colours
    out.insert(out.end(), {200, 40, 40, 40, 40, 200, 0, 0, 0, 255, 255, 255});
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, frameWidth);
    put16(out, frameHeight);
    out.push_back(0);
    out.push_back(2); // minimum code size
    Bytes data;
    std::uint32_t accumulator = 0;
    int bits = 0;
    int codeWidth = 3;
    auto put = [&](std::uint32_t code) {
        accumulator |= code << bits;
        bits += codeWidth;
        for (; bits >= 8; bits -= 8, accumulator >>= 8) data.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
    };
    constexpr std::uint32_t kClear = 4;
    constexpr std::uint32_t kEnd = 5;
    std::uint32_t next = kEnd;
    std::uint32_t overflow = 8;
    std::vector<std::uint32_t> table; // table[n]: the code of n + 1 pixels of colour 0
    auto advance = [&] {
        ++next;
        if (next == overflow) {
            ++codeWidth;
            overflow <<= 1;
        }
        if (next == 4095) {
            put(kClear);
            codeWidth = 3;
            next = kEnd;
            overflow = 8;
            table.clear();
            return false;
        }
        return true;
    };
    put(kClear);
    std::uint64_t left = std::uint64_t{frameWidth} * frameHeight;
    std::size_t length = 1; // pixels in the current code
    std::uint32_t code = 0;
    for (--left; left > 0; --left) {
        if (length - 1 < table.size()) { // length + 1 pixels are in the table
            code = table[length - 1];
            ++length;
            continue;
        }
        put(code);
        if (advance()) table.push_back(next);
        code = 0;
        length = 1;
    }
    put(code);
    advance();
    put(kEnd);
    if (bits > 0) data.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.insert(out.end(), {0, 0x3B});
    return out;
}

// A PNG of side x side zero pixels.
Bytes zeroPng(std::uint32_t side, int colourType, int depth, bool interlaced) {
    Bytes png;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    png_set_write_fn(
        writer, &png,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_IHDR(writer, info, side, side, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(writer, 9);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color colour{10, 20, 30};
        png_set_PLTE(writer, info, &colour, 1);
    }
    png_write_info(writer, info);
    const int passes = png_set_interlace_handling(writer);
    Bytes row(png_get_rowbytes(writer, info), 0);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < side; ++y) png_write_row(writer, row.data());
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return png;
}

// `jpeg` with its last scan repeated until it has `scans` scans.
Bytes withScans(Bytes jpeg, int scans, int scansNow) {
    std::size_t last = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    }
    const std::size_t end = jpeg.size() - 2; // the EOI marker
    const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (int n = scansNow; n < scans; ++n) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

auto constantRow(std::uint32_t width) {
    return [width](std::uint32_t, std::uint8_t* out) {
        for (std::uint32_t x = 0; x < width * 3; ++x) out[x] = 128;
    };
}

// The largest square side within kMaxImagePixels.
constexpr std::uint32_t kLargestSide = 7071;
static_assert(std::uint64_t{kLargestSide} * kLargestSide <= platform::kMaxImagePixels);
// The largest square side whose work (data: a filter byte and the row; and
// 2 bytes a pixel, 6 interlaced) fits kMaxPngWork at `bitsPerPixel`.
std::uint32_t largestPngSide(std::uint64_t bitsPerPixel, bool interlaced = false) {
    auto work = [&](std::uint64_t side) {
        return side * (1 + (side * bitsPerPixel + 7) / 8) + (interlaced ? 6 : 2) * side * side;
    };
    std::uint32_t side = 1;
    while (work(side + 1) <= platform::kMaxPngWork) ++side;
    return side - 16; // Adam7's passes add a filter byte to each of their rows
}
// The largest side, a multiple of 16, whose 4:2:0 coefficients (3 bytes a
// pixel) fit the budget.
const std::uint32_t kProgressiveSide = [] {
    std::uint32_t side = 16;
    while (std::uint64_t{side + 16} * (side + 16) * 3 <= platform::kJpegCoefficientBudget) side += 16;
    return side;
}();
// libjpeg's simple progression for colour.
constexpr int kSimpleScans = 10;

struct Input {
    const char* name;
    Bytes (*make)();
};

const Input kInputs[] = {
    {"photo 4000x3000 baseline JPEG", [] { return photo(); }},
    {"PNG grey 1-bit at the limit", [] { return zeroPng(largestPngSide(1), PNG_COLOR_TYPE_GRAY, 1, false); }},
    {"PNG palette 8-bit at the limit", [] { return zeroPng(largestPngSide(8), PNG_COLOR_TYPE_PALETTE, 8, false); }},
    {"PNG rgba 8-bit at the limit", [] { return zeroPng(largestPngSide(32), PNG_COLOR_TYPE_RGBA, 8, false); }},
    {"PNG rgba 16-bit Adam7 at the limit",
     [] { return zeroPng(largestPngSide(64, true), PNG_COLOR_TYPE_RGBA, 16, true); }},
    {"JPEG 7071x7071 baseline 4:4:4",
     [] { return encodeJpeg(kLargestSide, kLargestSide, 75, false, true, constantRow(kLargestSide)); }},
    {"JPEG progressive 4:2:0 at the budget, 32 scans",
     [] {
         return withScans(
             encodeJpeg(kProgressiveSide, kProgressiveSide, 75, true, false, constantRow(kProgressiveSide)),
             platform::kMaxJpegScans, kSimpleScans);
     }},
    {"GIF 2048x1024", [] { return constantGif(2048, 1024, 2048, 1024); }},
    {"hostile: PNG 7000x7000 rgb", [] { return zeroPng(7000, PNG_COLOR_TYPE_RGB, 8, false); }},
    {"hostile: JPEG progressive 2048x2048, last scan x10000",
     [] { return withScans(encodeJpeg(2048, 2048, 75, true, false, constantRow(2048)), 10000, kSimpleScans); }},
    {"hostile: GIF 7000x7000 screen, 1x1 frame", [] { return constantGif(7000, 7000, 1, 1); }},
};

struct Cost {
    double cpuMs = 0;
    double peakMB = 0;
    bool ok = false;
};

long statusKilobytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length);
    }
    std::fclose(status);
    return value;
}

// One thumbnail of `bytes` in a child process: the best CPU time of three,
// and how far the peak resident set rose over the resident set before.
Cost measure(const Bytes& bytes) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) { // resets the peak
            std::fputs("5", clear);
            std::fclose(clear);
        }
        const long before = statusKilobytes("VmRSS:");
        const platform::imagecodec::LinuxImageCodec codec;
        Cost cost;
        cost.cpuMs = 1e300;
        for (int run = 0; run < 3; ++run) {
            const double start = orvane::bench::processCpuSeconds();
            const auto thumbnail = codec.thumbnail(bytes, kMaxPixelSize);
            const double end = orvane::bench::processCpuSeconds();
            cost.ok = thumbnail.ok();
            cost.cpuMs = std::min(cost.cpuMs, (end - start) * 1e3);
        }
        cost.peakMB = static_cast<double>(statusKilobytes("VmHWM:") - before) / 1024;
        [[maybe_unused]] const auto written = write(fds[1], &cost, sizeof cost);
        _exit(0);
    }
    close(fds[1]);
    Cost cost;
    [[maybe_unused]] const auto read = ::read(fds[0], &cost, sizeof cost);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return cost;
}

void BM_Worst(benchmark::State& state, const Input* input) {
    static const Cost photoCost = measure(photo());
    const Bytes bytes = input->make();
    const platform::imagecodec::LinuxImageCodec codec;
    bool ok = false;
    for (auto _ : state) {
        const auto thumbnail = codec.thumbnail(bytes, kMaxPixelSize);
        ok = thumbnail.ok();
        benchmark::DoNotOptimize(ok);
    }
    const Cost cost = measure(bytes);
    state.counters["accepted"] = ok ? 1 : 0;
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1000;
    state.counters["cpu_ms"] = cost.cpuMs;
    state.counters["peak_MB"] = cost.peakMB;
    state.counters["x_photo_cpu"] = cost.cpuMs / photoCost.cpuMs;
    state.counters["x_photo_mem"] = cost.peakMB / photoCost.peakMB;
    state.SetLabel(input->name);
}

const bool kWorstRegistered = [] {
    for (const Input& input : kInputs) {
        benchmark::RegisterBenchmark("BM_Worst", BM_Worst, &input)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(orvane::bench::minTime(1));
    }
    return true;
}();

} // namespace
