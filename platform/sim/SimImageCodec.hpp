#pragma once

#include "platform/ImageCodec.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

namespace platform::sim {

// The operations of ImageCodec, for scripting and counting.
enum class ImageOperation { format, size, decode, thumbnail, crop, encodePng, decodableSize };

// The simulated world's image codec: a forwarder to a real codec that the
// test or host injects (the simulated world has none of its own), with hooks
// that fail an operation on cue and counters of the calls.
//
// Without an injected codec every operation fails: format() answers unknown,
// the others ImageErrorCode::unavailable.
//
// Faults: one countdown per operation, as SimFiles: failNth(op, n) makes the
// nth call of `op` from now fail, once, without reaching the codec. An
// injected failure answers unknown (format), invalidArgument (crop),
// encodingFailed (encodePng) or malformed (size, decodableSize, decode,
// thumbnail), its
// message ending in "(simulated)".
//
// Thread-safe; the injected codec is called without the lock held.
class SimImageCodec final : public ImageCodec {
public:
    explicit SimImageCodec(std::shared_ptr<const ImageCodec> codec = nullptr);

    ImageFormat format(std::span<const std::uint8_t> bytes) const override;
    ImageResult<PixelSize> size(std::span<const std::uint8_t> bytes) const override;
    ImageResult<PixelSize> decodableSize(std::span<const std::uint8_t> bytes) const override;
    ImageResult<Image> decode(std::span<const std::uint8_t> bytes) const override;
    ImageResult<Image> thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t maxPixelSize) const override;
    ImageResult<Image> crop(const Image& image, const PixelRect& rect) const override;
    ImageResult<std::vector<std::uint8_t>> encodePng(const Image& image) const override;

    // Scripting. A new codec (or none) serves the calls made from now on.
    void setCodec(std::shared_ptr<const ImageCodec> codec);
    bool hasCodec() const;
    // `n` counts calls of `operation` from now; 1 is the next one, n <= 0
    // clears its countdown. A new countdown replaces the old.
    void failNth(ImageOperation operation, int n = 1);
    void clearFaults();
    // The calls of `operation` made so far, failed ones included.
    std::size_t callCount(ImageOperation operation) const;

private:
    static constexpr std::size_t kOperations = 7;

    // Counts a call of `operation`; answers the codec to call, or null with
    // `fail` set when the call fails on cue.
    std::shared_ptr<const ImageCodec> enter(ImageOperation operation, bool& fail) const;
    template <typename T>
    static ImageResult<T> failure(ImageOperation operation, bool injected);

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::shared_ptr<const ImageCodec> codec_;
    mutable std::array<int, kOperations> countdowns_{};
    mutable std::array<std::size_t, kOperations> counts_{};
};

} // namespace platform::sim
