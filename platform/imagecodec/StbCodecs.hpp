#pragma once

// Private to PlatformImageCodec: the parts of stb it uses, compiled in
// StbCodecs.cpp alone (static there, so no other copy of stb in the process
// can clash with it).

#include "platform/ImageCodec.hpp"

#include <optional>
#include <span>
#include <string>

namespace platform::imagecodec::stb {

// The logical screen size of a GIF. REQUIRES: bytes sniffed as GIF.
std::optional<PixelSize> gifSize(std::span<const std::uint8_t> bytes, std::string& error);
// The first frame of a GIF, rgba. REQUIRES: bytes sniffed as GIF, and their
// size checked against kMaxImagePixels.
std::optional<Image> gifFirstFrame(std::span<const std::uint8_t> bytes, std::string& error);
// `image` resampled to `size`, in its layout. False when stb fails.
bool resample(const Image& image, PixelSize size, Image& out);

} // namespace platform::imagecodec::stb
