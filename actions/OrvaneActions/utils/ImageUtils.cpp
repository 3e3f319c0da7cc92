/*
 * Converts the maximum banner size from points to pixels for the installed screen, asks the codec
 * for a thumbnail bounded by the larger side, crops its centre to the bounds and re-encodes the
 * result as PNG. When a codec step other than encoding fails, the input comes back unchanged.
 */
#include "OrvaneActions/utils/ImageUtils.hpp"

#include "platform/ImageCodec.hpp"
#include "platform/Platform.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {
namespace {

// Points to whole pixels, rounded down; at least 1.
std::uint32_t pixels(double points, double scale) {
    const double value = std::floor(points * scale);
    // The negated test also sends NaN to 1, so a zero, negative or undefined product still gives a
    // one-pixel side; large values are capped at the largest uint32.
    if (!(value >= 1)) return 1;
    return value >= 4294967295.0 ? 4294967295U : static_cast<std::uint32_t>(value);
}

} // namespace

std::optional<platform::Bytes> ImageUtils::resize(const platform::Bytes& image, platform::PointSize maxImageSize) {
    const auto services = platform::installedServices();
    if (!services || !services->imageCodec || !services->screen) return image;
    const platform::ImageCodec& codec = *services->imageCodec;
    const double scale = services->screen->scale();
    const std::uint32_t w = pixels(maxImageSize.width, scale);
    const std::uint32_t h = pixels(maxImageSize.height, scale);

    const auto original = codec.size(image);
    if (!original) return image;
    // Example: a maximum of 300×100 points at scale 2 gives w=600 and h=200, so the thumbnail's
    // longer side is at most 600.
    const auto thumbnail = codec.thumbnail(image, std::max(w, h));
    if (!thumbnail) return image;
    const std::uint32_t cw = std::min(w, thumbnail->width);
    const std::uint32_t ch = std::min(h, thumbnail->height);
    // Centre offsets: a 600×400 thumbnail cropped to 600×200 starts at x=0, y=100.
    const std::uint32_t x = (thumbnail->width - cw) / 2;
    const std::uint32_t y = (thumbnail->height - ch) / 2;
    const bool crops = cw < thumbnail->width || ch < thumbnail->height;
    const bool smaller = thumbnail->size().pixelCount() < original->pixelCount();
    // Neither cut nor shrunk: the download is the banner as it is.
    if (!crops && !smaller) return image;

    // Only shrinking is needed here, so the thumbnail is encoded without a crop.
    if (!crops) {
        auto png = codec.encodePng(*thumbnail);
        if (!png) return std::nullopt;
        return std::move(png).value();
    }
    const auto cropped = codec.crop(*thumbnail, platform::PixelRect{x, y, cw, ch});
    if (!cropped) return image;
    auto png = codec.encodePng(*cropped);
    if (!png) return std::nullopt;
    return std::move(png).value();
}

} // namespace orvane
