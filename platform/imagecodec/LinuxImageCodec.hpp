#pragma once

#include "platform/ImageCodec.hpp"

#include <cstddef>

namespace platform::imagecodec {

// The real codec.
//  - JPEG through libjpeg-turbo, decoded to rgb. A thumbnail decodes at the
//    smallest DCT scale n/8 (n = 1..8) whose output is not smaller than the
//    thumbnail on either side, then one stb resample brings it to size.
//  - PNG through libpng (decoded to rgba; encoded from rgb or rgba).
//  - GIF through stb_image, only for bytes sniffed as GIF: the first frame,
//    rgba, at the logical screen's size.
//  - Resampling: stb_image_resize, its default downsampling filter (Mitchell),
//    clamped edges, linear colour; rgba weighs colour by alpha.
// Library errors end in longjmp back to the codec (never exit()); sizes are
// checked against kMaxImagePixels from the header, before pixels are
// allocated; libjpeg's working memory is capped (kJpegMemoryLimit).
// Stateless: every call is independent and thread-safe.
class LinuxImageCodec final : public ImageCodec {
public:
    // Working memory libjpeg may take for one decode (progressive images keep
    // every coefficient): enough for kMaxImagePixels in colour.
    static constexpr std::size_t kJpegMemoryLimit = std::size_t{512} << 20;

    ImageFormat format(std::span<const std::uint8_t> bytes) const override;
    ImageResult<PixelSize> size(std::span<const std::uint8_t> bytes) const override;
    ImageResult<Image> decode(std::span<const std::uint8_t> bytes) const override;
    ImageResult<Image> thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) const override;
    ImageResult<Image> crop(const Image& image, const PixelRect& rect) const override;
    ImageResult<std::vector<std::uint8_t>> encodePng(const Image& image) const override;
};

} // namespace platform::imagecodec
