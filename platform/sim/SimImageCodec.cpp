/*
 * Forwards each ImageCodec operation to an injected codec after enter() has counted the call and
 * consumed its countdown under the lock. enter() returns its own copy of the shared pointer. That
 * lets the codec be called without the lock, and keeps it alive even if setCodec() swaps it out
 * mid-call. A null answer becomes failure(), which uses the flag set by enter() to tell an
 * injected fault from a missing codec.
 */
#include "platform/sim/SimImageCodec.hpp"

#include <utility>

namespace platform::sim {
namespace {

std::size_t indexOf(ImageOperation operation) {
    return static_cast<std::size_t>(operation);
}

const char* nameOf(ImageOperation operation) {
    switch (operation) {
    case ImageOperation::format: return "format";
    case ImageOperation::size: return "size";
    case ImageOperation::decode: return "decode";
    case ImageOperation::thumbnail: return "thumbnail";
    case ImageOperation::crop: return "crop";
    case ImageOperation::encodePng: return "PNG encoding";
    case ImageOperation::decodableSize: return "decodable size";
    }
    // Reached only for a value outside the listed operations, such as a cast integer.
    return "image operation";
}

// format() never comes here: it returns ImageFormat::unknown both for an injected fault and for a
// missing codec.
ImageErrorCode injectedCode(ImageOperation operation) {
    switch (operation) {
    case ImageOperation::crop: return ImageErrorCode::invalidArgument;
    case ImageOperation::encodePng: return ImageErrorCode::encodingFailed;
    default: return ImageErrorCode::malformed;
    }
}

} // namespace

SimImageCodec::SimImageCodec(std::shared_ptr<const ImageCodec> codec) : codec_(std::move(codec)) {
    // kOperations sizes both arrays, so it must grow with the enum, or indexOf() would run past
    // them.
    static_assert(static_cast<std::size_t>(ImageOperation::decodableSize) + 1 == kOperations, "one countdown each");
}

std::shared_ptr<const ImageCodec> SimImageCodec::enter(ImageOperation operation, bool& fail) const {
    std::lock_guard lock(mutex_);
    ++counts_[indexOf(operation)];
    int& countdown = countdowns_[indexOf(operation)];
    // Worked example: a countdown of 2 becomes 1 on the next call, which proceeds. It reaches 0 on
    // the call after, which fails. A countdown of 0 is never decremented, so each cue fires once.
    fail = countdown > 0 && --countdown == 0;
    // A codec that is merely absent also returns null, but with fail false.
    return fail ? nullptr : codec_;
}

template <typename T>
ImageResult<T> SimImageCodec::failure(ImageOperation operation, bool injected) {
    // The message names the operation, for example "PNG encoding failed (simulated)".
    if (injected) return ImageError{injectedCode(operation), std::string(nameOf(operation)) + " failed (simulated)"};
    return ImageError{ImageErrorCode::unavailable, "the simulated world has no image codec"};
}

ImageFormat SimImageCodec::format(std::span<const std::uint8_t> bytes) const {
    bool fail = false;
    auto codec = enter(ImageOperation::format, fail);
    return codec ? codec->format(bytes) : ImageFormat::unknown;
}

ImageResult<PixelSize> SimImageCodec::size(std::span<const std::uint8_t> bytes) const {
    bool fail = false;
    auto codec = enter(ImageOperation::size, fail);
    return codec ? codec->size(bytes) : failure<PixelSize>(ImageOperation::size, fail);
}

ImageResult<PixelSize> SimImageCodec::decodableSize(std::span<const std::uint8_t> bytes) const {
    bool fail = false;
    auto codec = enter(ImageOperation::decodableSize, fail);
    return codec ? codec->decodableSize(bytes) : failure<PixelSize>(ImageOperation::decodableSize, fail);
}

ImageResult<Image> SimImageCodec::decode(std::span<const std::uint8_t> bytes) const {
    bool fail = false;
    auto codec = enter(ImageOperation::decode, fail);
    return codec ? codec->decode(bytes) : failure<Image>(ImageOperation::decode, fail);
}

ImageResult<Image> SimImageCodec::thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) const {
    bool fail = false;
    auto codec = enter(ImageOperation::thumbnail, fail);
    return codec ? codec->thumbnail(bytes, maxPixelSize) : failure<Image>(ImageOperation::thumbnail, fail);
}

ImageResult<Image> SimImageCodec::crop(const Image& image, const PixelRect& rect) const {
    bool fail = false;
    auto codec = enter(ImageOperation::crop, fail);
    return codec ? codec->crop(image, rect) : failure<Image>(ImageOperation::crop, fail);
}

ImageResult<std::vector<std::uint8_t>> SimImageCodec::encodePng(const Image& image) const {
    bool fail = false;
    auto codec = enter(ImageOperation::encodePng, fail);
    return codec ? codec->encodePng(image) : failure<std::vector<std::uint8_t>>(ImageOperation::encodePng, fail);
}

void SimImageCodec::setCodec(std::shared_ptr<const ImageCodec> codec) {
    std::lock_guard lock(mutex_);
    codec_.swap(codec); // the one replaced is released after the lock
}

bool SimImageCodec::hasCodec() const {
    std::lock_guard lock(mutex_);
    return codec_ != nullptr;
}

void SimImageCodec::failNth(ImageOperation operation, int n) {
    std::lock_guard lock(mutex_);
    // Any negative n is stored as 0, which clears the countdown.
    countdowns_[indexOf(operation)] = n > 0 ? n : 0;
}

void SimImageCodec::clearFaults() {
    std::lock_guard lock(mutex_);
    countdowns_.fill(0);
}

std::size_t SimImageCodec::callCount(ImageOperation operation) const {
    std::lock_guard lock(mutex_);
    return counts_[indexOf(operation)];
}

} // namespace platform::sim
