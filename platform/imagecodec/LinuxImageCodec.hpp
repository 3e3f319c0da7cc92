#pragma once

#include "platform/ImageCodec.hpp"

namespace platform::imagecodec {

// The real codec.
//  - JPEG through libjpeg-turbo, decoded to rgb. A thumbnail decodes at the
//    smallest DCT scale n/8 (n = 1..8) whose output is not smaller than the
//    thumbnail on either side, then one stb resample brings it to size.
//    libjpeg's progress monitor stops a file past kMaxJpegScans scans; data
//    that ends early (libjpeg's "premature end" warning) is malformed.
//  - PNG through libpng (decoded to rgba; encoded from rgb or rgba). A
//    thumbnail reads the rows one at a time (each pass of an interlaced
//    image as it comes) and averages them into the thumbnail as they are
//    read, each pixel weighing by the area it covers: the whole image is
//    never held.
//  - GIF through stb_image, only for bytes sniffed as GIF: the first frame,
//    rgba, at the logical screen's size (up to kMaxGifPixels); a thumbnail
//    averages it down as PNG does.
//  - Resampling (JPEG): stb_image_resize, its default downsampling filter
//    (Mitchell), clamped edges, linear colour.
// Every libjpeg or libpng call of one operation is in one frame that owns
// the decoder or encoder and releases it on every road: library errors end
// in longjmp back to it (never exit()), and nothing allocated there throws
// (no exception crosses the libraries, no longjmp leaves a catch block).
// Sizes are checked against the limits of ImageCodec.hpp from the header,
// before pixels are allocated; working memory as stated there.
// Stateless: every call is independent and thread-safe.
class LinuxImageCodec final : public ImageCodec {
public:
    ImageFormat format(std::span<const std::uint8_t> bytes) const override;
    ImageResult<PixelSize> size(std::span<const std::uint8_t> bytes) const override;
    ImageResult<PixelSize> decodableSize(std::span<const std::uint8_t> bytes) const override;
    ImageResult<Image> decode(std::span<const std::uint8_t> bytes) const override;
    ImageResult<Image> thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) const override;
    ImageResult<Image> crop(const Image& image, const PixelRect& rect) const override;
    ImageResult<std::vector<std::uint8_t>> encodePng(const Image& image) const override;
};

} // namespace platform::imagecodec
