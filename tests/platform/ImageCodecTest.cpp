// The real image codec (libjpeg-turbo, libpng, stb) on images made here, and
// the pure helpers of platform/ImageCodec.hpp.
#include "platform/ImageCodec.hpp"
#include "platform/Screen.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "support/ImageFixtures.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::Image;
using platform::ImageErrorCode;
using platform::ImageFormat;
using platform::PixelLayout;
using platform::PixelRect;
using platform::PixelSize;
using Bytes = std::vector<std::uint8_t>;
using testsupport::Rgb;

using testsupport::blue;
using testsupport::encodeGif;
using testsupport::gifHalves;
using testsupport::halves;
using testsupport::putBigEndian32;
using testsupport::red;
using testsupport::withPngSize;

// `script`, when given, is the file's scans in place of libjpeg's choice.
Bytes encodeJpeg(const Image& image, int quality = 90, bool progressive = false, int restartRows = 0,
                 const std::vector<jpeg_scan_info>& script = {}) {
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
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo); // 10 scans
    cinfo.restart_in_rows = restartRows;              // a restart marker every so many rows of blocks
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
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

// `jpeg` with the size its frame header (baseline or progressive) announces
// changed.
Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// `jpeg` up to the end of its nth scan header: for the first, markers and
// tables, no entropy-coded data.
Bytes upToScan(const Bytes& jpeg, int nth = 1) {
    for (std::size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && --nth == 0) {
            const std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
            return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        }
    }
    ADD_FAILURE() << "no SOS marker";
    return jpeg;
}

// Where the nth `marker` (FF, then `marker`) of `jpeg` starts.
std::size_t markerAt(const Bytes& jpeg, std::uint8_t marker, int nth = 1) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker && --nth == 0) return i;
    }
    ADD_FAILURE() << "no marker " << int{marker};
    return 0;
}

// `jpeg` (one scan) with its scan data cut in half and closed with an end of
// image marker, as a download cut short and mended by a careless tool.
Bytes cutAndClosed(const Bytes& jpeg) {
    const std::size_t data = upToScan(jpeg).size();
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(data + (jpeg.size() - 2 - data) / 2));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// `jpeg` up to its nth scan, closed with an end of image marker.
Bytes closedBeforeScan(const Bytes& jpeg, int nth) {
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(markerAt(jpeg, 0xDA, nth)));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Scans of one component each (Y, Cb, Cr): whole, or in a progressive file
// first the DC coefficients of each, then the rest of each.
const std::vector<jpeg_scan_info> kScanPerComponent = {
    {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
const std::vector<jpeg_scan_info> kDcScanPerComponent = {{1, {0}, 0, 0, 0, 0},  {1, {1}, 0, 0, 0, 0},
                                                         {1, {2}, 0, 0, 0, 0},  {1, {0}, 1, 63, 0, 0},
                                                         {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}};

// `jpeg` (libjpeg's simple progression: 10 scans) with its last scan
// repeated until it has `scans` scans.
Bytes withScans(const Bytes& jpeg, int scans) {
    std::size_t last = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    }
    const auto end = static_cast<std::ptrdiff_t>(jpeg.size() - 2); // the EOI marker
    Bytes out(jpeg.begin(), jpeg.begin() + end);
    for (int n = 10; n < scans; ++n)
        out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last), jpeg.begin() + end);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A GIF of a few dozen bytes whose logical screen is width x height and whose
// one frame is one pixel.
Bytes gifOfOnePixel(std::uint16_t width, std::uint16_t height) {
    Bytes gif = {'G',
                 'I',
                 'F',
                 '8',
                 '9',
                 'a',
                 static_cast<std::uint8_t>(width & 0xFF),
                 static_cast<std::uint8_t>(width >> 8),
                 static_cast<std::uint8_t>(height & 0xFF),
                 static_cast<std::uint8_t>(height >> 8),
                 0x80,
                 0,
                 0, // a global table of 2 colours
                 0,
                 0,
                 0,
                 255,
                 255,
                 255,
                 0x2C,
                 0,
                 0,
                 0,
                 0,
                 1,
                 0,
                 1,
                 0,
                 0, // the frame: 1 x 1 at the top left
                 2,
                 2,
                 0x44,
                 0x01,
                 0, // LZW: clear, colour 0, end
                 0x3B};
    return gif;
}

// `image` (rgba) as an interlaced (Adam7) PNG, written here: the codec
// writes none.
Bytes adam7Png(const Image& image) {
    Bytes raw;
    static constexpr std::uint32_t kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr std::uint32_t kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    for (int pass = 0; pass < 7; ++pass) {
        if (kStart[pass][0] >= image.width || kStart[pass][1] >= image.height) continue;
        for (std::uint32_t y = kStart[pass][1]; y < image.height; y += kStep[pass][1]) {
            raw.push_back(0); // no filter
            for (std::uint32_t x = kStart[pass][0]; x < image.width; x += kStep[pass][0]) {
                const auto* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
                raw.insert(raw.end(), p, p + 4);
            }
        }
    }
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    Bytes data(length);
    EXPECT_EQ(compress(data.data(), &length, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    data.resize(length);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& body) {
        const std::size_t at = png.size();
        png.resize(at + 4);
        putBigEndian32(png, at, static_cast<std::uint32_t>(body.size()));
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        const auto crc = crc32(0, png.data() + at + 4, static_cast<uInt>(body.size() + 4));
        png.resize(png.size() + 4);
        putBigEndian32(png, png.size() - 4, static_cast<std::uint32_t>(crc));
    };
    Bytes header(13);
    putBigEndian32(header, 0, image.width);
    putBigEndian32(header, 4, image.height);
    header[8] = 8;  // bits a sample
    header[9] = 6;  // rgba
    header[12] = 1; // Adam7
    chunk("IHDR", header);
    chunk("IDAT", data);
    chunk("IEND", {});
    return png;
}

Rgb pixelAt(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * image.bytesPerPixel();
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

bool near(Rgb a, Rgb b, int tolerance = 24) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(int{a[i]} - int{b[i]}) > tolerance) return false;
    }
    return true;
}

class ImageCodecTest : public ::testing::Test {
protected:
    platform::imagecodec::LinuxImageCodec codec;

    Bytes png(const Image& image) {
        auto bytes = codec.encodePng(image);
        EXPECT_TRUE(bytes.ok());
        return bytes.ok() ? bytes.value() : Bytes{};
    }
};

TEST(ImageFormatTest, SniffsTheSignatureOnly) {
    const struct {
        std::string bytes;
        ImageFormat format;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0rest", ImageFormat::jpeg},
        {"\x89PNG\r\n\x1A\n", ImageFormat::png},
        {"GIF87a", ImageFormat::gif},
        {"GIF89a....", ImageFormat::gif},
        {"GIF90a", ImageFormat::unknown},
        {"\x89PNG\r\n\x1A", ImageFormat::unknown}, // one byte short
        {"\xFF\xD8", ImageFormat::unknown},
        {"<!DOCTYPE html><html>Not found</html>", ImageFormat::unknown},
        {"", ImageFormat::unknown},
    };
    for (const auto& c : cases) {
        Bytes bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(platform::sniffImageFormat(bytes), c.format) << c.bytes;
    }
}

TEST(ImageFormatTest, FitWithinKeepsAspectRoundsHalvesUpAndNeverUpscales) {
    const struct {
        PixelSize size;
        std::uint32_t max;
        PixelSize fitted;
    } cases[] = {
        {{4000, 3000}, 1125, {1125, 844}}, // 843.75
        {{3000, 4000}, 1125, {844, 1125}},  {{2000, 1500}, 1125, {1125, 844}},
        {{1000, 2000}, 1125, {563, 1125}},                                   // 562.5, half up
        {{2000, 2000}, 1125, {1125, 1125}}, {{100000, 10}, 1125, {1125, 1}}, // never 0
        {{1125, 562}, 1125, {1125, 562}},   {{300, 200}, 1125, {300, 200}},  // smaller: as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::fitWithin(c.size, c.max), c.fitted) << c.size.width << "x" << c.size.height;
    }
}

TEST_F(ImageCodecTest, ReadsTheSizeFromTheHeaderAlone) {
    const Bytes jpeg = encodeJpeg(halves(64, 48, red, blue));
    const Bytes pngBytes = png(halves(30, 20, red, blue));
    const Bytes gif = encodeGif(6, 4, {red, blue}, {gifHalves(6, 4, 0, 1)});
    // Cut after the headers: no pixel data is needed.
    const struct {
        Bytes bytes;
        PixelSize size;
    } cases[] = {
        {upToScan(jpeg), {64, 48}},
        {Bytes(pngBytes.begin(), pngBytes.begin() + 33), {30, 20}},
        {Bytes(gif.begin(), gif.begin() + 13), {6, 4}},
        // Sizes over the decoding limit are still read.
        {withJpegSize(jpeg, 10000, 6000), {10000, 6000}},
        {withPngSize(pngBytes, 9000, 8000), {9000, 8000}},
    };
    for (const auto& c : cases) {
        auto size = codec.size(c.bytes);
        ASSERT_TRUE(size.ok()) << size.error().message;
        EXPECT_EQ(*size, c.size);
    }
}

TEST_F(ImageCodecTest, RefusesImagesOverTheLimitBeforeDecoding) {
    const Bytes jpeg = withJpegSize(encodeJpeg(halves(64, 48, red, blue)), 10000, 6000); // 60 MP
    const Bytes pngBytes = withPngSize(png(halves(30, 20, red, blue)), 9000, 8000);      // 72 MP
    for (const Bytes& bytes : {jpeg, pngBytes}) {
        auto decoded = codec.decode(bytes);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().code, ImageErrorCode::tooLarge) << decoded.error().message;
        auto thumbnail = codec.thumbnail(bytes, 100);
        ASSERT_FALSE(thumbnail.ok());
        EXPECT_EQ(thumbnail.error().code, ImageErrorCode::tooLarge);
    }
}

TEST_F(ImageCodecTest, DecodesEachFormatWholeInItsLayout) {
    auto jpeg = codec.decode(encodeJpeg(halves(64, 48, red, blue)));
    ASSERT_TRUE(jpeg.ok()) << jpeg.error().message;
    EXPECT_EQ(jpeg->size(), (PixelSize{64, 48}));
    EXPECT_EQ(jpeg->layout, PixelLayout::rgb);
    EXPECT_TRUE(near(pixelAt(*jpeg, 2, 2), red));
    EXPECT_TRUE(near(pixelAt(*jpeg, 61, 45), blue));

    // PNG: exact, alpha kept; an rgb image comes back opaque rgba.
    Image translucent{3, 2, PixelLayout::rgba, {1,  2,  3,  0,   4,  5,  6,  64, 7,  8,  9,  128,
                                                10, 11, 12, 255, 13, 14, 15, 1,  16, 17, 18, 254}};
    auto rgba = codec.decode(png(translucent));
    ASSERT_TRUE(rgba.ok()) << rgba.error().message;
    EXPECT_EQ(rgba->layout, PixelLayout::rgba);
    EXPECT_EQ(rgba->pixels, translucent.pixels);
    auto opaque = codec.decode(png(Image{2, 1, PixelLayout::rgb, {1, 2, 3, 4, 5, 6}}));
    ASSERT_TRUE(opaque.ok());
    EXPECT_EQ(opaque->pixels, (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));

    // GIF: the first frame only.
    const Bytes gif = encodeGif(4, 2, {red, blue}, {gifHalves(4, 2, 0, 0), gifHalves(4, 2, 1, 1)});
    auto first = codec.decode(gif);
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first->size(), (PixelSize{4, 2}));
    EXPECT_EQ(first->layout, PixelLayout::rgba);
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(*first, x, 1), red);
}

TEST_F(ImageCodecTest, ThumbnailFitsTheWholeFrameWithoutUpscaling) {
    const struct {
        const char* name;
        Bytes bytes;
        std::uint32_t max;
        PixelSize size;
    } cases[] = {
        // JPEG at a DCT scale (400 -> 150 at 3/8), then resampled to 120.
        {"landscape JPEG", encodeJpeg(halves(400, 300, red, blue)), 120, {120, 90}},
        {"portrait JPEG", encodeJpeg(halves(300, 400, red, blue)), 120, {90, 120}},
        // 3/8 gives 150 x 113 (112.5 rounded up by libjpeg), the size itself.
        {"JPEG at 3/8", encodeJpeg(halves(400, 300, red, blue)), 150, {150, 113}},
        // Exactly an eighth: the DCT scale alone.
        {"JPEG at 1/8", encodeJpeg(halves(800, 400, red, blue)), 100, {100, 50}},
        {"PNG", png(halves(300, 400, red, blue)), 100, {75, 100}},
        {"GIF", encodeGif(40, 20, {red, blue}, {gifHalves(40, 20, 0, 1)}), 10, {10, 5}},
        {"small JPEG", encodeJpeg(halves(120, 80, red, blue)), 1125, {120, 80}},
        {"small PNG", png(halves(12, 8, red, blue)), 1125, {12, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto thumbnail = codec.thumbnail(c.bytes, c.max);
        ASSERT_TRUE(thumbnail.ok()) << thumbnail.error().message;
        EXPECT_EQ(thumbnail->size(), c.size);
        EXPECT_EQ(thumbnail->pixels.size(), std::size_t{c.size.width} * c.size.height * thumbnail->bytesPerPixel());
        // The whole frame, the right way round: red on the left, blue on the right.
        const std::uint32_t middle = c.size.height / 2;
        EXPECT_TRUE(near(pixelAt(*thumbnail, 0, middle), red));
        EXPECT_TRUE(near(pixelAt(*thumbnail, c.size.width - 1, middle), blue));
    }
}

TEST_F(ImageCodecTest, AThumbnailOfASmallPngIsItsPixelsUnchanged) {
    Image image{3, 1, PixelLayout::rgba, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255, 128}};
    auto thumbnail = codec.thumbnail(png(image), 3);
    ASSERT_TRUE(thumbnail.ok());
    EXPECT_EQ(thumbnail->pixels, image.pixels);
}

TEST_F(ImageCodecTest, BadInputAnswersAnErrorAndNeverReachesTheWrongDecoder) {
    const Bytes jpeg = encodeJpeg(halves(64, 48, red, blue));
    const Bytes pngBytes = png(halves(30, 20, red, blue));
    const Bytes gif = encodeGif(6, 4, {red, blue}, {gifHalves(6, 4, 0, 1)});
    const Bytes progressive = encodeJpeg(halves(64, 48, red, blue), 90, true);
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    auto cut = [](const Bytes& b, std::size_t n) {
        return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    };
    Bytes bmp = text("BM");
    bmp.resize(64, 0);
    const struct {
        const char* name;
        Bytes bytes;
        ImageErrorCode code;
    } cases[] = {
        {"empty", {}, ImageErrorCode::unknownFormat},
        {"HTML page", text("<html><body>404 Not Found</body></html>"), ImageErrorCode::unknownFormat},
        {"BMP", bmp, ImageErrorCode::unknownFormat},
        {"JPEG signature only", cut(jpeg, 3), ImageErrorCode::malformed},
        {"JPEG signature, then text",
         [&] {
             Bytes b = cut(jpeg, 3);
             Bytes t = text("garbage that is no marker at all");
             b.insert(b.end(), t.begin(), t.end());
             return b;
         }(),
         ImageErrorCode::malformed},
        {"PNG header only", cut(pngBytes, 33), ImageErrorCode::malformed},
        {"PNG with a broken IHDR CRC",
         [&] {
             Bytes b = pngBytes;
             b[29] ^= 0xFF;
             return b;
         }(),
         ImageErrorCode::malformed},
        // libjpeg would answer the missing rows as grey.
        {"JPEG cut right after its first scan header", upToScan(jpeg), ImageErrorCode::malformed},
        {"JPEG cut in its scan data", cut(jpeg, jpeg.size() - 40), ImageErrorCode::malformed},
        {"progressive JPEG cut after its first scans", upToScan(progressive, 4), ImageErrorCode::malformed},
        {"GIF header only", cut(gif, 13), ImageErrorCode::malformed},
        {"GIF signature only", cut(gif, 6), ImageErrorCode::malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = codec.decode(c.bytes);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().code, c.code) << decoded.error().message;
        EXPECT_FALSE(decoded.error().message.empty());
        auto thumbnail = codec.thumbnail(c.bytes, 10);
        ASSERT_FALSE(thumbnail.ok());
        EXPECT_EQ(thumbnail.error().code, c.code);
    }
    auto zero = codec.thumbnail(jpeg, 0);
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error().code, ImageErrorCode::invalidArgument);
}

// Inputs whose header puts them over the limits cost nothing: each is
// refused from its header, by decodableSize, decode and thumbnail alike,
// while size() still reads it. Inputs just within them are taken.
TEST_F(ImageCodecTest, InputsOverTheLimitsAreRefusedFromTheirHeader) {
    const Bytes progressive = encodeJpeg(halves(64, 48, red, blue), 90, true);
    const Bytes rgba = png(Image{2, 2, PixelLayout::rgba, Bytes(16, 200)});
    const struct {
        const char* name;
        Bytes bytes;
        PixelSize size;
        bool taken;
    } cases[] = {
        // 7000 x 7000 is 49 megapixels: stb would take 9 bytes a pixel of it.
        {"GIF of 7000 x 7000 with a 1 x 1 frame", gifOfOnePixel(7000, 7000), {7000, 7000}, false},
        {"GIF one column over its limit", gifOfOnePixel(2049, 1024), {2049, 1024}, false},
        {"GIF at its limit", gifOfOnePixel(2048, 1024), {2048, 1024}, true},
        // 4000 x 4000 at 4:2:0: 48 MB of coefficients.
        {"progressive JPEG over its coefficients", withJpegSize(progressive, 4000, 4000), {4000, 4000}, false},
        {"progressive JPEG within them", withJpegSize(progressive, 2000, 2000), {2000, 2000}, true},
        {"baseline JPEG of the same size",
         withJpegSize(encodeJpeg(halves(64, 48, red, blue)), 4000, 4000),
         {4000, 4000},
         true},
        // rgba: 4 bytes a pixel and a filter byte a row once inflated, and 2
        // bytes a pixel to reduce.
        {"PNG of more work than its limit", withPngSize(rgba, 3400, 3400), {3400, 3400}, false},
        {"PNG within it", withPngSize(rgba, 3200, 3200), {3200, 3200}, true},
        {"PNG with a side over 65535", withPngSize(rgba, 70000, 2), {70000, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto size = codec.size(c.bytes);
        ASSERT_TRUE(size.ok()) << size.error().message;
        EXPECT_EQ(*size, c.size);
        auto decodable = codec.decodableSize(c.bytes);
        EXPECT_EQ(decodable.ok(), c.taken) << (decodable.ok() ? "" : decodable.error().message);
        if (c.taken) continue;
        EXPECT_EQ(decodable.error().code, ImageErrorCode::tooLarge);
        EXPECT_NE(decodable.error().message.find("the image has "), std::string::npos) << decodable.error().message;
        for (const auto& refused : {codec.decode(c.bytes), codec.thumbnail(c.bytes, 1125)}) {
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error().code, ImageErrorCode::tooLarge) << refused.error().message;
        }
    }
    // The GIF at its limit is decoded: its one pixel, the rest transparent.
    auto thumbnail = codec.thumbnail(gifOfOnePixel(2048, 1024), 100);
    ASSERT_TRUE(thumbnail.ok()) << thumbnail.error().message;
    EXPECT_EQ(thumbnail->size(), (PixelSize{100, 50}));
    EXPECT_EQ(thumbnail->pixels[3 + 4 * 99], 0);
}

// Each scan is a pass over every coefficient, and a file may repeat one: past
// kMaxJpegScans scans the file is malformed, found while it is read.
TEST_F(ImageCodecTest, AJpegPastTheScanLimitIsMalformed) {
    const Bytes progressive = encodeJpeg(halves(64, 48, red, blue), 90, true);
    auto atLimit = codec.thumbnail(withScans(progressive, platform::kMaxJpegScans), 32);
    ASSERT_TRUE(atLimit.ok()) << atLimit.error().message;
    EXPECT_TRUE(near(pixelAt(*atLimit, 0, 12), red));
    EXPECT_TRUE(near(pixelAt(*atLimit, 31, 12), blue));
    for (int scans : {platform::kMaxJpegScans + 1, 10000}) {
        SCOPED_TRACE(scans);
        const Bytes bytes = withScans(progressive, scans);
        EXPECT_TRUE(codec.decodableSize(bytes).ok()); // the header cannot tell
        for (const auto& refused : {codec.decode(bytes), codec.thumbnail(bytes, 32)}) {
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error().code, ImageErrorCode::malformed);
            EXPECT_EQ(refused.error().message, "JPEG: more than 32 scans");
        }
    }
}

// Past data that ends early or is corrupt, libjpeg goes on with a warning and
// makes pixels up (grey where the data is missing), and without one past a
// file of several scans that ends before a component's first: every road
// that decodes answers malformed instead. The header alone cannot tell, and
// still reads.
TEST_F(ImageCodecTest, AJpegWhoseDataEndsEarlyOrIsCorruptIsMalformed) {
    const Bytes jpeg = encodeJpeg(halves(64, 48, red, blue));
    const Bytes restarts = encodeJpeg(halves(64, 48, red, blue), 90, false, 1);
    const Bytes small = encodeJpeg(halves(16, 16, red, blue));
    const Bytes scans = encodeJpeg(halves(64, 48, red, blue), 90, false, 0, kScanPerComponent);
    const Bytes dcScans = encodeJpeg(halves(64, 48, red, blue), 90, false, 0, kDcScanPerComponent);
    const struct {
        const char* name;
        Bytes bytes;
        PixelSize size;
        const char* message;
    } cases[] = {
        {"scan data cut in half, closed", cutAndClosed(jpeg), {64, 48}, "premature end of data segment"},
        // A few hundred bytes that libjpeg would answer with 147 MB of pixels,
        // all grey but the first block.
        {"16 x 16 announced as 7000 x 7000",
         withJpegSize(small, 7000, 7000),
         {7000, 7000},
         "premature end of data segment"},
        {"progressive, 16 x 16 announced as 2000 x 2000",
         withJpegSize(encodeJpeg(halves(16, 16, red, blue), 90, true), 2000, 2000),
         {2000, 2000},
         "premature end of data segment"},
        {"a restart marker out of order",
         [&] {
             Bytes b = restarts;
             b[markerAt(b, 0xD1) + 1] = 0xD5;
             return b;
         }(),
         {64, 48},
         "found marker 0xd5 instead of RST1"},
        {"a run of ones in the scan data (no Huffman code)",
         [&] {
             Bytes b = jpeg;
             const std::size_t data = upToScan(b).size();
             for (std::size_t i = data + 8; i < data + 24; i += 2) {
                 b[i] = 0xFF;
                 b[i + 1] = 0x00;
             }
             return b;
         }(),
         {64, 48},
         "bad Huffman code"},
        {"a scan per component, closed before the second",
         closedBeforeScan(scans, 2),
         {64, 48},
         "before a scan of every component"},
        {"a scan per component, closed before the third",
         closedBeforeScan(scans, 3),
         {64, 48},
         "before a scan of every component"},
        {"progressive, closed before the second DC scan",
         closedBeforeScan(dcScans, 2),
         {64, 48},
         "before a scan of every component"},
        // Its AC scan comes, its DC scan does not: grey blocks with edges.
        {"progressive, without the second DC scan",
         [&] {
             // From its scan header to the marker after its data (the tables
             // of the next scan).
             Bytes b = dcScans;
             std::size_t end = upToScan(b, 2).size();
             while (b[end] != 0xFF || b[end + 1] == 0x00) ++end;
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(markerAt(b, 0xDA, 2)),
                     b.begin() + static_cast<std::ptrdiff_t>(end));
             return b;
         }(),
         {64, 48},
         "before a scan of every component"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decodable = codec.decodableSize(c.bytes);
        ASSERT_TRUE(decodable.ok()) << decodable.error().message;
        EXPECT_EQ(*decodable, c.size);
        // Whole, DCT-scaled (1/8) and at full size through thumbnail().
        for (const auto& refused :
             {codec.decode(c.bytes), codec.thumbnail(c.bytes, 16), codec.thumbnail(c.bytes, 1125)}) {
            EXPECT_FALSE(refused.ok());
            if (refused.ok()) continue;
            EXPECT_EQ(refused.error().code, ImageErrorCode::malformed);
            EXPECT_NE(refused.error().message.find(c.message), std::string::npos) << refused.error().message;
        }
    }
}

// What leaves every pixel the file's own refuses nothing: warnings that do,
// and a progressive file whose refinements are left out (the format allows it).
TEST_F(ImageCodecTest, AJpegWithHarmlessIrregularitiesDecodes) {
    const Bytes jpeg = encodeJpeg(halves(64, 48, red, blue), 90, false, 1);
    const Bytes dcScans = encodeJpeg(halves(64, 48, red, blue), 90, false, 0, kDcScanPerComponent);
    auto changed = [&](auto change) {
        Bytes b = jpeg;
        change(b);
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"intact, with restart markers", jpeg},
        {"bytes before a marker", changed([](Bytes& b) {
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(markerAt(b, 0xDB)), {0x12, 0x34, 0x56});
         })},
        {"JFIF version 2", changed([](Bytes& b) { b[markerAt(b, 0xE0) + 9] = 2; })},
        // A sequential scan must cover coefficients 0 to 63; libjpeg reads all anyway.
        {"a sequential scan announcing 0 to 62", changed([](Bytes& b) { b[upToScan(b).size() - 2] = 62; })},
        {"a scan per component", encodeJpeg(halves(64, 48, red, blue), 90, false, 0, kScanPerComponent)},
        {"progressive, a DC scan per component", dcScans},
        {"progressive, every DC scan and no other", closedBeforeScan(dcScans, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& decoded : {codec.decode(c.bytes), codec.thumbnail(c.bytes, 16)}) {
            ASSERT_TRUE(decoded.ok()) << decoded.error().message;
            const std::uint32_t middle = decoded->height / 2;
            EXPECT_TRUE(near(pixelAt(*decoded, 0, middle), red));
            EXPECT_TRUE(near(pixelAt(*decoded, decoded->width - 1, middle), blue));
        }
    }
}

// A PNG thumbnail is averaged from the rows as they are read, an interlaced
// image's passes as they come: each pixel weighs by the area it covers, and
// colour by alpha (transparent pixels do not darken their neighbours).
TEST_F(ImageCodecTest, APngThumbnailAveragesTheRowsAsTheyAreRead) {
    // 37 x 23: left of x = 18 opaque red; right of it blue, every other pixel
    // transparent black.
    Image image{37, 23, PixelLayout::rgba, {}};
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const bool left = x < 18;
            const bool clear = !left && (x + y) % 2 == 1;
            const Rgb c = left ? red : (clear ? Rgb{0, 0, 0} : blue);
            image.pixels.insert(image.pixels.end(), {c[0], c[1], c[2], std::uint8_t(clear ? 0 : 255)});
        }
    }
    const Bytes interlaced = adam7Png(image);
    auto whole = codec.decode(interlaced);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    EXPECT_EQ(whole->pixels, image.pixels);

    auto plain = codec.thumbnail(png(image), 8);
    auto passes = codec.thumbnail(interlaced, 8);
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    ASSERT_TRUE(passes.ok()) << passes.error().message;
    EXPECT_EQ(plain->size(), (PixelSize{8, 5}));
    ASSERT_EQ(passes->size(), plain->size());
    for (std::size_t i = 0; i < plain->pixels.size(); ++i) {
        EXPECT_NEAR(plain->pixels[i], passes->pixels[i], 1) << "byte " << i;
    }
    for (std::uint32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(pixelAt(*plain, 0, y), red);
        EXPECT_EQ(plain->pixels[(y * 8) * 4 + 3], 255);
        EXPECT_TRUE(near(pixelAt(*plain, 7, y), blue, 2));
        EXPECT_NEAR(plain->pixels[(y * 8 + 7) * 4 + 3], 128, 24);
    }
}

TEST_F(ImageCodecTest, CropsInsideTheImageAndRefusesOutside) {
    // 4 x 3, each pixel's first byte its index.
    Image image{4, 3, PixelLayout::rgb, {}};
    for (std::uint8_t i = 0; i < 12; ++i) image.pixels.insert(image.pixels.end(), {i, 0, 0});
    auto cropped = codec.crop(image, PixelRect{1, 1, 2, 2});
    ASSERT_TRUE(cropped.ok());
    EXPECT_EQ(cropped->size(), (PixelSize{2, 2}));
    EXPECT_EQ(cropped->pixels, (Bytes{5, 0, 0, 6, 0, 0, 9, 0, 0, 10, 0, 0}));
    EXPECT_TRUE(codec.crop(image, PixelRect{0, 0, 4, 3}).ok());

    for (PixelRect outside :
         {PixelRect{3, 0, 2, 1}, PixelRect{0, 2, 1, 2}, PixelRect{0, 0, 0, 1}, PixelRect{0xFFFFFFFFu, 0, 2, 1}}) {
        auto refused = codec.crop(image, outside);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code, ImageErrorCode::invalidArgument);
    }
}

TEST_F(ImageCodecTest, EncodingRefusesPixelsThatDoNotMatchTheSize) {
    for (const Image& bad : {Image{2, 2, PixelLayout::rgb, Bytes(11, 0)}, Image{0, 0, PixelLayout::rgba, {}}}) {
        auto encoded = codec.encodePng(bad);
        ASSERT_FALSE(encoded.ok());
        EXPECT_EQ(encoded.error().code, ImageErrorCode::invalidArgument);
    }
    auto encoded = codec.encodePng(halves(8, 8, red, blue));
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(platform::sniffImageFormat(*encoded), ImageFormat::png);
}

TEST(LinuxImageServicesTest, TheLinuxServicesCarryTheCodecAndTheReferenceScreen) {
    testsupport::TemporaryFolder folder("linux-image-services-");
    const auto services = platform::linuxos::makeDefaultServices(folder.path());
    EXPECT_NE(std::dynamic_pointer_cast<platform::imagecodec::LinuxImageCodec>(services->imageCodec), nullptr);
    ASSERT_NE(services->screen, nullptr);
    EXPECT_EQ(services->screen->size().width, 375);
    EXPECT_EQ(services->screen->size().height, 667);
    EXPECT_EQ(services->screen->scale(), 3);
}

} // namespace

} // namespace ORVANE_UNITY_ID
