#pragma once

// Images made for tests: pixels, GIF files coded by hand, PNG headers that
// announce another size.

#include "platform/ImageCodec.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

inline constexpr Rgb red{220, 30, 30};
inline constexpr Rgb blue{30, 30, 220};

// An rgb image whose left half is `left` and right half `right`.
platform::Image halves(std::uint32_t width, std::uint32_t height, Rgb left, Rgb right);

// A GIF of `frames` (each a palette index per pixel, row by row) over a
// four-colour palette, LZW-coded with a clear code every two pixels so that
// codes stay 3 bits wide.
Bytes encodeGif(std::uint16_t width, std::uint16_t height, const std::vector<Rgb>& palette,
                const std::vector<std::vector<std::uint8_t>>& frames);

// Palette indices of a frame whose left half is `left` and right half `right`.
std::vector<std::uint8_t> gifHalves(std::uint16_t width, std::uint16_t height, std::uint8_t left, std::uint8_t right);

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t v);

// `png` with the size its header announces changed (and its CRC mended).
Bytes withPngSize(Bytes png, std::uint32_t width, std::uint32_t height);

} // namespace testsupport
