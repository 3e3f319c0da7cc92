/*
 * Small helpers for image codecs: naming a format, recognising a format from its leading signature
 * bytes, scaling a size to fit a bound, and copying a rectangle of pixels out of a decoded image.
 * They keep no state of their own.
 */
#include "platform/ImageCodec.hpp"

#include <algorithm>
#include <cstring>

namespace platform {

const char* describe(ImageFormat format) {
    switch (format) {
    case ImageFormat::jpeg: return "JPEG";
    case ImageFormat::png: return "PNG";
    case ImageFormat::gif: return "GIF";
    case ImageFormat::unknown: break;
    }
    // Both unknown and any value outside the enumerators (reachable through a cast) end here.
    return "unknown";
}

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::uint8_t gif87[] = {'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::uint8_t gif89[] = {'G', 'I', 'F', '8', '9', 'a'};
    // The size test comes first, so an input shorter than the signature is never read past its
    // end; an empty span matches no format.
    auto startsWith = [&](std::span<const std::uint8_t> signature) {
        return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
    };
    if (startsWith(jpeg)) return ImageFormat::jpeg;
    if (startsWith(png)) return ImageFormat::png;
    if (startsWith(gif87) || startsWith(gif89)) return ImageFormat::gif;
    return ImageFormat::unknown;
}

PixelSize fitWithin(PixelSize size, std::uint32_t maxPixelSize) {
    // A zero bound or a zero side returns the size unchanged, which also keeps the division below
    // from dividing by zero.
    if (maxPixelSize == 0 || size.width == 0 || size.height == 0) return size;
    if (size.width <= maxPixelSize && size.height <= maxPixelSize) return size;
    // A square counts as landscape, so both sides become maxPixelSize.
    const bool landscape = size.width >= size.height;
    const std::uint64_t longer = landscape ? size.width : size.height;
    const std::uint64_t shorter = landscape ? size.height : size.width;
    // shorter × max / longer, rounded half up, in integers.
    std::uint64_t scaled = (2 * shorter * maxPixelSize + longer) / (2 * longer);
    // A very thin image can round to 0: 10000 x 1 with max 100 gives 10200 / 20000 = 0, raised
    // here to 1.
    const auto side = static_cast<std::uint32_t>(std::max<std::uint64_t>(scaled, 1));
    return landscape ? PixelSize{maxPixelSize, side} : PixelSize{side, maxPixelSize};
}

std::optional<Image> cropImage(const Image& image, const PixelRect& rect) {
    const std::size_t bpp = image.bytesPerPixel();
    // The buffer must match width × height × bytes per pixel, or the row copies below could read
    // past its end.
    if (image.pixels.size() != std::size_t{image.width} * image.height * bpp) return std::nullopt;
    if (rect.width == 0 || rect.height == 0) return std::nullopt;
    // The sums are done in 64 bits so that x + width cannot wrap around in 32 bits and slip past
    // the bounds check.
    if (std::uint64_t{rect.x} + rect.width > image.width || std::uint64_t{rect.y} + rect.height > image.height) {
        return std::nullopt;
    }
    Image out;
    out.width = rect.width;
    out.height = rect.height;
    out.layout = image.layout;
    out.pixels.resize(std::size_t{rect.width} * rect.height * bpp);
    // Rows have no padding, so the stride in bytes is width × bpp.
    const std::size_t inRow = std::size_t{image.width} * bpp;
    const std::size_t outRow = std::size_t{rect.width} * bpp;
    for (std::uint32_t row = 0; row < rect.height; ++row) {
        // Example: a 10-pixel-wide rgba image (inRow 40) cropped at x 2, y 3 starts its first
        // copied row at byte 3*40 + 2*4 = 128.
        const std::uint8_t* from = image.pixels.data() + (std::size_t{rect.y} + row) * inRow + rect.x * bpp;
        std::memcpy(out.pixels.data() + row * outRow, from, outRow);
    }
    return out;
}

} // namespace platform
