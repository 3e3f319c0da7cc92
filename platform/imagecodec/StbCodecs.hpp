#pragma once

// Private to PlatformImageCodec: the parts of stb it uses, compiled in
// StbCodecs.cpp alone (static there, so no other copy of stb in the process
// can clash with it).

#include "platform/ImageCodec.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform::imagecodec::stb {

// The logical screen size of a GIF. REQUIRES: bytes sniffed as GIF.
std::optional<PixelSize> gifSize(std::span<const std::uint8_t> bytes, std::string& error);
// Pixels that stb allocated, freed by stb.
struct StbFree {
    void operator()(std::uint8_t* pixels) const;
};
struct GifFrame {
    PixelSize size;
    std::unique_ptr<std::uint8_t[], StbFree> pixels; // rgba, size.pixelCount() x 4 bytes
};
// The first frame of a GIF, rgba, at the logical screen's size (stb takes 9
// bytes a pixel of it while it decodes, 4 once it is done). REQUIRES: bytes
// sniffed as GIF, and their size checked against kMaxGifPixels.
std::optional<GifFrame> gifFirstFrame(std::span<const std::uint8_t> bytes, std::string& error);
// `image` resampled to `size`, in its layout. False when stb fails.
bool resample(const Image& image, PixelSize size, Image& out);

} // namespace platform::imagecodec::stb
