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

// The limits of decoding. decode() and thumbnail() refuse an image over them
// (ImageErrorCode::tooLarge) from its header, before they allocate its pixels;
// decodableSize() tells it from the header alone. They bound what any input
// can cost (see Memory below), and its time: within 4 times what a
// 12-megapixel photo's thumbnail takes (bench/ImageThumbnailBench measures
// the worst accepted input of each format: at most about 3 times).
//  - kMaxImagePixels (50 megapixels), and no side over kMaxImageSide;
//  - a GIF: kMaxGifPixels (its logical screen);
//  - a PNG: its work within kMaxPngWork: its data once inflated, plus 2
//    bytes a pixel (what turning the rows to rgba and reducing them costs
//    beside inflating; 6 when interlaced, whose passes are reduced pixel by
//    pixel): about 10 megapixels in rgba, 12 in rgb, 21 with a palette, 30 in
//    grey at 1 bit;
//  - a JPEG of several scans (progressive, or one scan a component): its
//    coefficients, which libjpeg keeps whole, within kJpegCoefficientBudget
//    (about 8 megapixels at 4:2:0, 4 at 4:4:4). Past kMaxJpegScans scans
//    the file is malformed (each scan is a pass over every coefficient).
inline constexpr std::uint64_t kMaxImagePixels = 50'000'000;
inline constexpr std::uint32_t kMaxImageSide = 65'535;
inline constexpr std::uint64_t kMaxGifPixels = 2'097'152; // 2048 x 1024
inline constexpr std::uint64_t kMaxPngWork = std::uint64_t{64} << 20;
inline constexpr std::size_t kJpegCoefficientBudget = std::size_t{24} << 20;
inline constexpr int kMaxJpegScans = 32;

// Memory: whatever the input, a call's working memory (what it allocates
// beside the bytes it is given and the pixels it answers) stays within
// kImageWorkingBudget, plus for thumbnail() 16 bytes per pixel of the answer.
// A banner's thumbnail (at most 1125 x 1125 pixels, 5 MB) thus takes at most
// 32 + 20 + 5 = 57 MB whatever the input; measured, at most 31 MB. decode()
// answers the whole image: its pixels are the caller's to budget (at most
// kMaxImagePixels x 4 bytes).
inline constexpr std::size_t kImageWorkingBudget = std::size_t{32} << 20;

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
// an error; nothing aborts or throws. A truncated image is malformed, never
// answered with made-up pixels: a JPEG whose data ends early or is corrupt,
// or ends before a scan of each of its components, is malformed; one whose
// progressive scans leave out later refinements (as the format allows)
// decodes at the precision it carries.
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

    // size(), when decode() and thumbnail() would take the image: tooLarge
    // when its header puts it over the limits above. Header alone, as size();
    // a caller checks it before it hands the image on to be decoded.
    // Errors: unknownFormat, malformed, tooLarge.
    virtual ImageResult<PixelSize> decodableSize(std::span<const std::uint8_t> bytes) const = 0;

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
