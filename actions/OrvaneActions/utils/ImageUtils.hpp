#pragma once

#include "platform/KeyValueStore.hpp"
#include "platform/Screen.hpp"

#include <optional>

namespace orvane {

// Shrinks a downloaded picture to a banner for the main screen.
class ImageUtils {
public:
    // `image` fitted to `maxImageSize` (points) on the installed platform's
    // screen and codec: a thumbnail of the whole first frame whose longer side
    // is at most the larger of the two sides in pixels (never upscaled, no
    // orientation applied), cropped in its centre to at most the maximum
    // size, encoded as PNG. Pixel sizes are points × scale rounded down; the
    // crop's offsets are rounded down too. The input comes back unchanged when
    // it does not decode, when the thumbnail or the crop fails, or when
    // neither a crop nor a smaller thumbnail is needed; none when the PNG
    // encoding fails. Without a codec or a screen, the input unchanged. Any
    // thread.
    static std::optional<platform::Bytes> resize(const platform::Bytes& image, platform::PointSize maxImageSize);
};

} // namespace orvane
