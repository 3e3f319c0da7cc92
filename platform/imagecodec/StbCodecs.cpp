/*
 * Wraps stb_image's GIF decoder and stb_image_resize in functions that report failure through an
 * empty optional plus an error string. Each decoding function first checks that the byte count
 * fits stb's int length, then calls stb, and turns a null result or a non-positive size into stb's
 * failure reason. A decoded frame owns its pixels through StbFree, so stb's own allocator releases
 * them. resample sizes the output image, then uses stb's plain resize for rgb and its generic
 * resize, with channel 3 as alpha, for any other layout.
 */
#include "platform/imagecodec/StbCodecs.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

// stb's implementations, compiled here once. Only the GIF decoder: stb_image
// never sees bytes of another format.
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
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace platform::imagecodec::stb {
namespace {

// Whether stb can take `bytes` (it counts them in an int); the error when not.
bool fitsInt(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.size() <= static_cast<std::size_t>(INT_MAX)) return true;
    error = "the data is too long";
    return false;
}

// stbi_failure_reason can return null, so a fixed message stands in for it.
std::string failure() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "stb_image failed";
}

} // namespace

std::optional<PixelSize> gifSize(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!fitsInt(bytes, error)) return std::nullopt;
    int width = 0;
    int height = 0;
    int components = 0;
    // This reads only the header, so no pixels are allocated; a zero width or height counts as a
    // failure too.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components) ||
        width <= 0 || height <= 0) {
        error = failure();
        return std::nullopt;
    }
    return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

void StbFree::operator()(std::uint8_t* pixels) const {
    stbi_image_free(pixels);
}

std::optional<GifFrame> gifFirstFrame(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!fitsInt(bytes, error)) return std::nullopt;
    int width = 0;
    int height = 0;
    int components = 0;
    GifFrame frame;
    frame.pixels.reset(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components, 4));
    if (!frame.pixels || width <= 0 || height <= 0) {
        error = failure();
        return std::nullopt;
    }
    frame.size = PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    return frame;
}

bool resample(const Image& image, PixelSize size, Image& out) {
    const int channels = static_cast<int>(image.bytesPerPixel());
    out.width = size.width;
    out.height = size.height;
    out.layout = image.layout;
    // The product is taken in size_t, so a 70000 x 70000 rgb target (about 14.7 billion bytes)
    // does not wrap around the way a 32-bit product would.
    out.pixels.resize(std::size_t{size.width} * size.height * static_cast<std::size_t>(channels));
    const int inW = static_cast<int>(image.width);
    const int inH = static_cast<int>(image.height);
    const int outW = static_cast<int>(size.width);
    const int outH = static_cast<int>(size.height);
    if (image.layout == PixelLayout::rgb) {
        // A stride of 0 tells stb that rows are tightly packed, width times channels bytes.
        return stbir_resize_uint8(image.pixels.data(), inW, inH, 0, out.pixels.data(), outW, outH, 0, channels) == 1;
    }
    return stbir_resize_uint8_generic(image.pixels.data(), inW, inH, 0, out.pixels.data(), outW, outH, 0, channels, 3,
                                      0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr) == 1;
}

} // namespace platform::imagecodec::stb
