// Reads the input as an image with the real codec. Whatever the bytes, no call
// crashes; when the header reads, a decode has the header's size, a thumbnail
// the fitted size, and a PNG of the decoded pixels decodes back to them. The
// limits agree: decodableSize() answers the header's size or tooLarge, and
// an image it refuses is refused by decode() and thumbnail() too (tooLarge);
// one they decode it takes. decode() and thumbnail() read the same data, at
// any scale: both decode, or both refuse (data that ends early or is corrupt
// is malformed on every road). Images over 4 megapixels are only sized (the
// codec's own limits are higher; the fuzzer would spend its time on large
// allocations).

#include "platform/ImageCodec.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

constexpr std::uint64_t kFuzzPixels = std::uint64_t{1} << 22;

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::imagecodec::LinuxImageCodec codec;
    const std::span<const std::uint8_t> bytes(data, size);
    auto header = codec.size(bytes);
    auto decodable = codec.decodableSize(bytes);
    require(header.ok() || !decodable.ok());
    if (!header.ok()) return 0;
    if (decodable.ok()) require(*decodable == *header);
    const bool refused = !decodable.ok() && decodable.error().code == platform::ImageErrorCode::tooLarge;
    require(decodable.ok() || refused); // the header reads: only its limits can refuse it
    if (refused) {
        const auto decoded = codec.decode(bytes);
        require(!decoded.ok() && decoded.error().code == platform::ImageErrorCode::tooLarge);
        const auto thumbnail = codec.thumbnail(bytes, 100);
        require(!thumbnail.ok() && thumbnail.error().code == platform::ImageErrorCode::tooLarge);
        return 0;
    }
    if (header->pixelCount() > kFuzzPixels) return 0;

    auto image = codec.decode(bytes);
    require(!image.ok() || decodable.ok());
    if (image.ok()) {
        require(image->size() == *header);
        require(image->pixels.size() == image->width * std::size_t{image->height} * image->bytesPerPixel());
        auto png = codec.encodePng(*image);
        require(png.ok());
        auto back = codec.decode(*png);
        require(back.ok() && back->size() == image->size());
        if (image->layout == platform::PixelLayout::rgba) require(back->pixels == image->pixels);
        const platform::PixelRect centre{image->width / 4, image->height / 4, image->width / 2 + 1,
                                         image->height / 2 + 1};
        auto cropped = codec.crop(*image, centre);
        require(cropped.ok() == (centre.x + centre.width <= image->width && centre.y + centre.height <= image->height));
    }
    const std::uint32_t maxPixelSize = 1 + (size > 0 ? data[size - 1] : 0);
    auto thumbnail = codec.thumbnail(bytes, maxPixelSize);
    require(thumbnail.ok() == image.ok());
    if (thumbnail.ok()) {
        require(decodable.ok());
        require(thumbnail->size() == platform::fitWithin(*header, maxPixelSize));
    }
    return 0;
}
