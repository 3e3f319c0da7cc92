// The image codec running out of memory inside libjpeg and libpng: the
// answer is an error, and the decoder or encoder is released (no memory of
// libjpeg's or libpng's is left behind, no exception is left caught).
#include "counting/HeapAllocations.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::Image;
using platform::PixelLayout;

// 256 x 256 of noise (so that its PNG is large too).
Image noise(PixelLayout layout) {
    Image image{256, 256, layout, {}};
    image.pixels.resize(std::size_t{256} * 256 * image.bytesPerPixel());
    std::mt19937 random(3);
    for (auto& byte : image.pixels) byte = static_cast<std::uint8_t>(random());
    return image;
}

Bytes encodeJpeg(const Image& image) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + std::size_t{cinfo.next_scanline} * image.width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// The bytes malloc holds in use (glibc; 0 where another allocator stands in,
// as under AddressSanitizer, whose leak check then does the work).
std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

TEST(ImageCodecAllocationTest, RunningOutOfMemoryInsideTheLibrariesAnswersAnErrorAndReleasesThem) {
    const platform::imagecodec::LinuxImageCodec codec;
    const Bytes jpeg = encodeJpeg(noise(PixelLayout::rgb));
    const Image rgba = noise(PixelLayout::rgba);
    const auto png = codec.encodePng(rgba);
    ASSERT_TRUE(png.ok());
    const struct {
        const char* name;
        std::function<std::string()> run; // the error's message, or "" when it succeeded
    } cases[] = {
        // The pixels (192 or 256 kB), allocated inside the decoding frame.
        {"JPEG decode",
         [&] {
             auto r = codec.decode(jpeg);
             return r.ok() ? std::string() : r.error().message;
         }},
        {"JPEG thumbnail",
         [&] {
             auto r = codec.thumbnail(jpeg, 200);
             return r.ok() ? std::string() : r.error().message;
         }},
        {"PNG decode",
         [&] {
             auto r = codec.decode(*png);
             return r.ok() ? std::string() : r.error().message;
         }},
        // The encoder's output grows past 64 kB inside libpng's write callback.
        {"PNG encoding",
         [&] {
             auto r = codec.encodePng(rgba);
             return r.ok() ? std::string() : r.error().message;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.run(), ""); // once, so that lazily made state is made
        const std::size_t before = heapInUse();
        for (int i = 0; i < 20; ++i) {
            testsupport::failAllocationsFrom(64 * 1024);
            const std::string message = c.run();
            testsupport::failAllocationsFrom(0);
            EXPECT_NE(message.find("out of memory"), std::string::npos) << message;
            EXPECT_EQ(std::current_exception(), nullptr); // no handler left open
        }
        // libjpeg alone keeps tens of kB a decoder.
        EXPECT_LT(heapInUse(), before + 64 * 1024);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
