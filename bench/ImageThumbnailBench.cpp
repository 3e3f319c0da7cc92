// What a notification image's thumbnail costs on the reference phone, and the
// floor beside it.
//
// The picture: a 4000 x 3000 photo-like JPEG (gradients and noise, quality
// 85), encoded once at start. The screen: 375 points at scale 3, so the
// banner is at most 1125 x 562.5 pixels and the thumbnail fits within 1125
// pixels on its longer side: 1125 x 844 (3000 x 1125 / 4000 = 843.75,
// rounded to the nearest).
//
//  - Thumbnail: the kit's codec (platform::imagecodec::LinuxImageCodec),
//    which decodes at the DCT scale 3/8 (1500 x 1125, the smallest n/8 not
//    below the target) and resamples once with stb to 1125 x 844.
//  - Floor: the same work written directly: libjpeg-turbo on the same bytes
//    at 3/8, then one stbir_resize_uint8 to the same size.
//  - Whole resize: ImageUtils::resize on a simulated world holding that codec
//    and the reference screen: the thumbnail, its centred crop to 1125 x 562
//    and the PNG encoding of the crop (what a notification's banner costs).
// Goal: the thumbnail within 1.5 x of the floor.
#include "OrvaneActions/utils/ImageUtils.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/sim/World.hpp"

#include <benchmark/benchmark.h>

#include <jpeglib.h>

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
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr double kScreenWidthPoints = 375;
constexpr double kScreenScale = 3;
// max(w, h) of the banner, w = 375 x 3, h = 375 / 2 x 3.
constexpr auto kMaxPixelSize = static_cast<std::uint32_t>(kScreenWidthPoints * kScreenScale);

const std::vector<std::uint8_t>& photo() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 3);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-12, 12);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                std::uint8_t* p = pixels.data() + (std::size_t{y} * kWidth + x) * 3;
                const int base[3] = {static_cast<int>(x * 255 / kWidth), static_cast<int>(y * 255 / kHeight),
                                     static_cast<int>(((x / 97) ^ (y / 61)) & 0xFF)};
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
            }
        }
        jpeg_compress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 85, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = pixels.data() + std::size_t{cinfo.next_scanline} * kWidth * 3;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::vector<std::uint8_t> jpeg(buffer, buffer + size);
        std::free(buffer);
        return jpeg;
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
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ThumbnailFloor(benchmark::State& state) {
    const auto& bytes = photo();
    const platform::PixelSize target = platform::fitWithin({kWidth, kHeight}, kMaxPixelSize);
    std::vector<std::uint8_t> scaled;
    std::vector<std::uint8_t> out(std::size_t{target.width} * target.height * 3);
    for (auto _ : state) {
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
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["width"] = target.width;
    state.counters["height"] = target.height;
}
BENCHMARK(BM_ThumbnailFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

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
BENCHMARK(BM_WholeResize)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
