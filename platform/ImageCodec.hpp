#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// The image formats the codec reads. Anything else is `unknown`.
enum class ImageFormat { unknown, jpeg, png, gif };

// "JPEG", "PNG", "GIF" or "unknown".
const char* describe(ImageFormat format);

// The format that the first bytes of `bytes` announce (their signature):
// JPEG (FF D8 FF), PNG (the 8-byte PNG signature), GIF ("GIF87a" or "GIF89a").
// Reads at most the first 8 bytes; says nothing of whether the rest decodes.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes);

// A size in pixels.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::uint64_t pixelCount() const { return std::uint64_t{width} * height; }
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The most pixels the codec decodes (50 megapixels): decode() and thumbnail()
// refuse a larger image (ImageErrorCode::tooLarge) before they allocate its
// pixels. Callers that refuse such images earlier read the size() first.
inline constexpr std::uint64_t kMaxImagePixels = 50'000'000;

// The size that fits `size` within `maxPixelSize` on both sides, keeping its
// aspect, never larger than `size`:
//  - when neither side exceeds maxPixelSize, `size` itself;
//  - else the longer side becomes maxPixelSize and the shorter one
//    shorter × maxPixelSize / longer, rounded to the nearest pixel (halves
//    up), at least 1. A square gives maxPixelSize on both sides.
// REQUIRES: maxPixelSize > 0; both sides of `size` > 0.
PixelSize fitWithin(PixelSize size, std::uint32_t maxPixelSize);

// A decoded image: rows top to bottom, pixels left to right, 8 bits per
// channel, no padding between rows. `rgb`: 3 bytes a pixel (JPEG decodes to
// it); `rgba`: 4 bytes a pixel, straight (not premultiplied) alpha (PNG and
// GIF decode to it, with or without transparency).
enum class PixelLayout { rgb, rgba };

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::rgba;
    std::vector<std::uint8_t> pixels; // width × height × bytesPerPixel()

    std::size_t bytesPerPixel() const { return layout == PixelLayout::rgb ? 3 : 4; }
    PixelSize size() const { return {width, height}; }
};

// A rectangle of pixels: x to the right, y down, from the top left corner.
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The pixels of `rect` in `image`, in the image's layout. None when `rect`
// is empty or reaches outside the image. Pure; no allocation beyond the
// answer's pixels.
std::optional<Image> cropImage(const Image& image, const PixelRect& rect);

enum class ImageErrorCode {
    unknownFormat, // the bytes carry no JPEG, PNG or GIF signature
    malformed,     // the signature is known but the data does not decode
    tooLarge,      // over kMaxImagePixels, refused before decoding
    invalidArgument,
    encodingFailed,
    unavailable, // no codec behind this one (a simulated world without one)
};

struct ImageError {
    ImageErrorCode code = ImageErrorCode::malformed;
    std::string message; // for a log line
};

// A value or an ImageError; never throws.
template <typename T>
class [[nodiscard]] ImageResult {
public:
    ImageResult(T value) : state_(std::move(value)) {}
    ImageResult(ImageError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // REQUIRES: ok().
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    // REQUIRES: !ok().
    const ImageError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, ImageError> state_;
};

// Reads and writes images: what the kit needs to shrink a downloaded picture
// to a banner and hand it on as PNG.
//
// Input: bytes of a JPEG, PNG or GIF file, told apart by their signature
// (sniffImageFormat); bytes of any other kind are refused with unknownFormat,
// and never reach a decoder. Hostile input (truncated, corrupt, huge) answers
// an error; nothing aborts or throws.
//
// Threads: every operation may be called from any thread, concurrently.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // The format of `bytes`, from their signature alone.
    virtual ImageFormat format(std::span<const std::uint8_t> bytes) const = 0;

    // The pixel size read from the header alone (no pixel is decoded; cheap at
    // any size). For a GIF, its logical screen, which its first frame fills.
    // Errors: unknownFormat, malformed.
    virtual ImageResult<PixelSize> size(std::span<const std::uint8_t> bytes) const = 0;

    // The first frame, whole, at full size: JPEG as rgb, PNG and GIF as rgba.
    // No orientation metadata is applied.
    // Errors: unknownFormat, malformed, tooLarge.
    virtual ImageResult<Image> decode(std::span<const std::uint8_t> bytes) const = 0;

    // The whole first frame at fitWithin(size, maxPixelSize) (never upscaled;
    // at full size when it fits already), layout as decode(). No orientation
    // metadata is applied.
    // Errors: those of decode(); invalidArgument when maxPixelSize is 0.
    virtual ImageResult<Image> thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) const = 0;

    // The pixels of `rect` (as cropImage). Errors: invalidArgument when the
    // rectangle is empty or reaches outside the image.
    virtual ImageResult<Image> crop(const Image& image, const PixelRect& rect) const = 0;

    // `image` as the bytes of a PNG file (8-bit RGB for rgb, RGBA for rgba).
    // Errors: invalidArgument for an image whose pixels do not match its size;
    // encodingFailed.
    virtual ImageResult<std::vector<std::uint8_t>> encodePng(const Image& image) const = 0;
};

} // namespace platform
