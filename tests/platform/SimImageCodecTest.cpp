// The simulated world's image codec forwarder and screen.
#include "platform/ImageCodec.hpp"
#include "platform/Screen.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::Image;
using platform::ImageErrorCode;
using platform::ImageFormat;
using platform::PixelLayout;
using platform::sim::ImageOperation;
using Bytes = std::vector<std::uint8_t>;

// A 2 by 1 RGB image at three bytes per pixel, so it holds 6 bytes.
const Image tiny{2, 1, PixelLayout::rgb, {1, 2, 3, 4, 5, 6}};

// With no codec injected, the world's forwarder fails every operation as unavailable. format
// returns unknown even for PNG signature bytes. Calls are still counted.
TEST(SimImageCodecTest, WithoutACodecEveryOperationFails) {
    platform::sim::World world;
    auto& codec = *world.services()->imageCodec;
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(codec.format(png), ImageFormat::unknown);
    EXPECT_EQ(codec.size(png).error().code, ImageErrorCode::unavailable);
    EXPECT_EQ(codec.decode(png).error().code, ImageErrorCode::unavailable);
    EXPECT_EQ(codec.thumbnail(png, 10).error().code, ImageErrorCode::unavailable);
    EXPECT_EQ(codec.crop(tiny, {0, 0, 1, 1}).error().code, ImageErrorCode::unavailable);
    EXPECT_EQ(codec.encodePng(tiny).error().code, ImageErrorCode::unavailable);
    EXPECT_EQ(world.imageCodec().callCount(ImageOperation::thumbnail), 1u);
}

// Options.imageCodec makes the forwarder pass calls to a real codec. failNth(thumbnail, 2) fails
// only the second thumbnail, with code malformed; an encodePng fault reports encodingFailed
// instead, and a format fault yields unknown. Failed calls count too: thumbnail 3 and encodePng 2
// (one ok, one failed).
TEST(SimImageCodecTest, ForwardsToTheInjectedCodecAndFailsTheNthCallOnCue) {
    platform::sim::World::Options options;
    options.imageCodec = std::make_shared<platform::imagecodec::LinuxImageCodec>();
    platform::sim::World world(options);
    auto& codec = *world.services()->imageCodec;
    auto png = codec.encodePng(tiny);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(codec.format(*png), ImageFormat::png);

    world.imageCodec().failNth(ImageOperation::thumbnail, 2);
    world.imageCodec().failNth(ImageOperation::encodePng);
    EXPECT_TRUE(codec.thumbnail(*png, 1).ok());
    auto failed = codec.thumbnail(*png, 1);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, ImageErrorCode::malformed);
    EXPECT_EQ(failed.error().message, "thumbnail failed (simulated)");
    EXPECT_TRUE(codec.thumbnail(*png, 1).ok()); // once
    EXPECT_TRUE(codec.decode(*png).ok());       // other operations go through
    EXPECT_EQ(codec.encodePng(tiny).error().code, ImageErrorCode::encodingFailed);

    world.imageCodec().failNth(ImageOperation::format);
    EXPECT_EQ(codec.format(*png), ImageFormat::unknown);
    world.imageCodec().failNth(ImageOperation::decode);
    // Drops the pending decode fault, so the next decode goes through.
    world.imageCodec().clearFaults();
    EXPECT_TRUE(codec.decode(*png).ok());

    EXPECT_EQ(world.imageCodec().callCount(ImageOperation::thumbnail), 3u);
    EXPECT_EQ(world.imageCodec().callCount(ImageOperation::encodePng), 2u);
    EXPECT_EQ(world.imageCodec().callCount(ImageOperation::crop), 0u);

    // Removing the codec affects the reference taken from services() earlier, so calls through it
    // fail as unavailable again.
    world.setImageCodec(nullptr);
    EXPECT_EQ(codec.decode(*png).error().code, ImageErrorCode::unavailable);
}

// The screen starts at 375 by 667 points at scale 3; the world's setters change what
// services()->screen reports.
TEST(SimScreenTest, TheReferencePhoneUntilATestSetsAnother) {
    platform::sim::World world;
    auto& screen = *world.services()->screen;
    EXPECT_EQ(screen.size().width, 375);
    EXPECT_EQ(screen.size().height, 667);
    EXPECT_EQ(screen.scale(), 3);
    world.screen().setSize({414, 896});
    world.screen().setScale(2);
    EXPECT_EQ(screen.size().width, 414);
    EXPECT_EQ(screen.scale(), 2);
}

} // namespace

} // namespace ORVANE_UNITY_ID
