#include "support/ImageFixtures.hpp"

#include <algorithm>
#include <cstddef>

#include <zlib.h>

namespace testsupport {

// An rgb image whose left half is `left` and right half `right`.
platform::Image halves(std::uint32_t width, std::uint32_t height, Rgb left, Rgb right) {
    platform::Image image{width, height, platform::PixelLayout::rgb, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb& c = x < width / 2 ? left : right;
            image.pixels.insert(image.pixels.end(), c.begin(), c.end());
        }
    }
    return image;
}

// A GIF of `frames` (each a palette index per pixel, row by row) over a
// four-colour palette, LZW-coded with a clear code every two pixels so that
// codes stay 3 bits wide.
Bytes encodeGif(std::uint16_t width, std::uint16_t height, const std::vector<Rgb>& palette,
                const std::vector<std::vector<std::uint8_t>>& frames) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(width);
    put16(height);
    out.insert(out.end(), {0x81, 0, 0}); // global table of 4 entries
    for (std::size_t i = 0; i < 4; ++i) {
        Rgb c = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
        out.insert(out.end(), c.begin(), c.end());
    }
    for (const auto& frame : frames) {
        out.insert(out.end(), {0x2C, 0, 0, 0, 0});
        put16(width);
        put16(height);
        out.push_back(0);
        out.push_back(2); // minimum code size
        std::vector<int> codes;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (i % 2 == 0) codes.push_back(4); // clear
            codes.push_back(frame[i]);
        }
        codes.push_back(5); // end of information
        Bytes data;
        std::uint32_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= static_cast<std::uint32_t>(code) << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
        for (std::size_t i = 0; i < data.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - i);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

// Palette indices of a frame whose left half is `left` and right half `right`.
std::vector<std::uint8_t> gifHalves(std::uint16_t width, std::uint16_t height, std::uint8_t left, std::uint8_t right) {
    std::vector<std::uint8_t> frame;
    for (std::uint16_t y = 0; y < height; ++y) {
        for (std::uint16_t x = 0; x < width; ++x) frame.push_back(x < width / 2 ? left : right);
    }
    return frame;
}

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// `png` with the size its header announces changed (and its CRC mended).
Bytes withPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    putBigEndian32(png, 29, static_cast<std::uint32_t>(::crc32(0, png.data() + 12, 17)));
    return png;
}

} // namespace testsupport
