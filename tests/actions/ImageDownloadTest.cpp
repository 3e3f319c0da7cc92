// The images of place contents: the resize to a banner, the download to a
// file, the notification image task's roads and the builder's attachment.
#include "FilterTestSupport.hpp"
#include "InAppTestSupport.hpp"

#include "OrvaneActions/inappaction/builder/AsyncTaskDownloadImage.hpp"
#include "OrvaneActions/notification/builder/ImageNotificationBuilder.hpp"
#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"
#include "OrvaneActions/notification/builder/PlaceImageManager.hpp"
#include "OrvaneActions/utils/ImageUtils.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/Promise.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/sim/World.hpp"
#include "support/ImageFixtures.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using actionstest::TestPlaceNotification;
using orvane::Promise;
using orvane::PromiseError;
using testsupport::Bytes;

platform::sim::World::Options withCodec() {
    platform::sim::World::Options options;
    options.imageCodec = std::make_shared<platform::imagecodec::LinuxImageCodec>();
    return options;
}

Bytes png(std::uint32_t width, std::uint32_t height) {
    return platform::imagecodec::LinuxImageCodec()
        .encodePng(testsupport::halves(width, height, testsupport::red, testsupport::blue))
        .value();
}

// A GIF of 2 x 2 pixels whose logical screen is side x side.
Bytes gifOnScreen(std::uint16_t side) {
    Bytes gif =
        testsupport::encodeGif(2, 2, {testsupport::red, testsupport::blue}, {testsupport::gifHalves(2, 2, 0, 1)});
    for (std::size_t at : {6, 8}) {
        gif[at] = static_cast<std::uint8_t>(side & 0xFF);
        gif[at + 1] = static_cast<std::uint8_t>(side >> 8);
    }
    return gif;
}

platform::PixelSize sizeOf(const Bytes& bytes) {
    const auto size = platform::imagecodec::LinuxImageCodec().size(bytes);
    return size ? *size : platform::PixelSize{};
}

std::shared_ptr<TestPlaceNotification> withImage() {
    auto notification = std::make_shared<TestPlaceNotification>("place", "u1");
    notification->setImage("https://example.com/a.png");
    return notification;
}

// Answers each download from a script: bytes, another value, an error, or
// nothing yet (the resolver is kept, to answer late).
class ScriptedDownloader final : public orvane::Downloader {
public:
    Promise<std::any> downloadFile(const std::string& address) override {
        addresses.push_back(address);
        auto [promise, resolver] = Promise<std::any>::pending();
        if (error) {
            resolver.reject(*error);
        } else if (answer.has_value()) {
            resolver.fulfil(answer);
        } else {
            pending.push_back(resolver);
        }
        return promise;
    }

    std::any answer;
    std::optional<PromiseError> error;
    std::vector<std::string> addresses;
    std::vector<orvane::PromiseResolver<std::any>> pending;
};

// The screen is the reference phone: 375 points at scale 3, so the banner is
// at most 1125 x 562 pixels from a thumbnail whose longer side is at most 1125.
TEST(ImageUtilsTest, ShrinksToABannerOfTheScreen) {
    platform::sim::World world(withCodec());
    const platform::PointSize banner{375, 187.5};
    struct Case {
        const char* label;
        Bytes image;
        bool unchanged;
        platform::PixelSize expected;
    };
    const Case cases[] = {
        {"landscape", png(2000, 1500), false, {1125, 562}},
        {"portrait", png(1000, 2000), false, {563, 562}},
        // Fits the banner once shrunk: the thumbnail, not the original.
        {"wide", png(3000, 1000), false, {1125, 375}},
        {"small", png(300, 100), true, {300, 100}},
        {"GIF cropped in height",
         testsupport::encodeGif(600, 600, {testsupport::red, testsupport::blue},
                                {testsupport::gifHalves(600, 600, 0, 1)}),
         false,
         {600, 562}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto resized = orvane::ImageUtils::resize(c.image, banner);
        ASSERT_TRUE(resized);
        EXPECT_EQ(*resized == c.image, c.unchanged);
        EXPECT_EQ(sizeOf(*resized), c.expected);
        if (!c.unchanged) {
            EXPECT_EQ(platform::sniffImageFormat(*resized), platform::ImageFormat::png);
        }
    }

    // Bytes that do not decode come back as they are; a failed PNG encoding
    // answers none.
    Bytes broken = png(2000, 1500);
    broken.resize(60);
    EXPECT_EQ(orvane::ImageUtils::resize(broken, banner), broken);
    world.imageCodec().failNth(platform::sim::ImageOperation::encodePng);
    EXPECT_EQ(orvane::ImageUtils::resize(png(2000, 1500), banner), std::nullopt);
}

class ImageDownloadTest : public ::testing::Test {
protected:
    // Runs the world until the promise settles (or nothing is left to run).
    template <typename T>
    Promise<T> settle(Promise<T> promise) {
        world.runUntilIdle();
        return promise;
    }

    platform::sim::World world{withCodec()};
    std::shared_ptr<ScriptedDownloader> downloader = std::make_shared<ScriptedDownloader>();
    std::shared_ptr<orvane::AsyncTaskDownloadImage> download =
        std::make_shared<orvane::AsyncTaskDownloadImage>(downloader);
};

// A download is resized and written to a new folder of its own, under the
// extension of its real format; two downloads of one address make two files.
TEST_F(ImageDownloadTest, WritesTheBannerToANewFileNamedByItsFormat) {
    downloader->answer = orvane::Downloader::Bytes(png(2000, 1500));
    const auto first = settle(download->downloadImage("https://example.com/shoes.jpg?v=2", "image"));
    const auto second = settle(download->downloadImage("https://example.com/shoes.jpg?v=2", "image"));
    ASSERT_TRUE(first.value() && second.value());
    const auto image = *first.value();
    ASSERT_TRUE(image->getData() && image->getUrl());
    EXPECT_EQ(sizeOf(*image->getData()), (platform::PixelSize{1125, 562}));
    EXPECT_EQ(image->getUrl()->filename(), "image.png");
    EXPECT_EQ(image->getUrl()->parent_path().parent_path(), world.files().temporaryDirectory());
    std::ifstream in(*image->getUrl(), std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), *image->getData());
    EXPECT_NE((*second.value())->getUrl(), image->getUrl());
    EXPECT_EQ(downloader->addresses, (std::vector<std::string>{2, "https://example.com/shoes.jpg?v=2"}));

    // The notification's folder goes once the centre holds its copy; other
    // files are left alone.
    EXPECT_TRUE(orvane::AsyncTaskDownloadImage::removeImageFolder(*image->getUrl()));
    EXPECT_FALSE(fs::exists(image->getUrl()->parent_path()));
    EXPECT_FALSE(orvane::AsyncTaskDownloadImage::removeImageFolder(world.files().temporaryDirectory() / "x.png"));
}

// What fails the download: the downloader's error, an answer that is not
// bytes, bytes of no image format (an error page), an image over the codec's
// limits by its header (50 megapixels; a GIF's logical screen over 2). A file
// that cannot be written keeps the bytes.
TEST_F(ImageDownloadTest, RejectsWhatIsNoImageAndKeepsTheBytesOfAnUnwrittenFile) {
    struct Case {
        const char* label;
        std::any answer;
        std::optional<PromiseError> error;
        PromiseError::Kind kind;
    };
    const Bytes html = {'<', 'h', 't', 'm', 'l', '>', '4', '0', '4'};
    const Case cases[] = {
        {"the downloader fails", {}, PromiseError::other("HTTP status 500"), PromiseError::Kind::other},
        {"not bytes", std::string("text"), std::nullopt, PromiseError::Kind::badInput},
        {"an error page", orvane::Downloader::Bytes(html), std::nullopt, PromiseError::Kind::badInput},
        {"too many pixels", orvane::Downloader::Bytes(testsupport::withPngSize(png(4, 4), 10000, 5001)), std::nullopt,
         PromiseError::Kind::badInput},
        {"a small GIF on a 7000 x 7000 screen", orvane::Downloader::Bytes(gifOnScreen(7000)), std::nullopt,
         PromiseError::Kind::badInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        downloader->answer = c.answer;
        downloader->error = c.error;
        const auto result = settle(download->downloadImage("https://example.com/a.png", "image"));
        ASSERT_TRUE(result.error());
        EXPECT_EQ(result.error()->kind(), c.kind);
        if (c.error) {
            EXPECT_EQ(*result.error(), *c.error);
        }
    }
    EXPECT_EQ(world.imageCodec().callCount(platform::sim::ImageOperation::decode) +
                  world.imageCodec().callCount(platform::sim::ImageOperation::thumbnail),
              0u);

    downloader->error.reset();
    downloader->answer = orvane::Downloader::Bytes(png(100, 50));
    world.files().failNth(platform::FileStep::createNewFile);
    testsupport::ScopedLogCapture log;
    const auto kept = settle(download->downloadImage("https://example.com/a.png", "image"));
    ASSERT_TRUE(kept.value());
    EXPECT_TRUE((*kept.value())->getData());
    EXPECT_FALSE((*kept.value())->getUrl());
    const auto lines = log->matching("error: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].file, "actions/OrvaneActions/inappaction/builder/AsyncTaskDownloadImage");
    EXPECT_EQ(lines[0].function, "getImageURL(_:cacheFile:data:)");
    EXPECT_EQ(lines[0].line, 58);
}

// The manager pairs each image with its content; the in-app holder's deep
// link rules hold without an action too.
TEST_F(ImageDownloadTest, TheManagerPairsImagesWithTheirContents) {
    orvane::PlaceImageManager manager(downloader);
    downloader->answer = orvane::Downloader::Bytes(png(40, 20));
    auto action = std::make_shared<actionstest::TestInAppAction>("a1");
    action->setImage("https://example.com/banner").setDeepLink("app://offer");
    const auto holder = settle(manager.downloadInAppActionImagePromise(action)).value();
    ASSERT_TRUE(holder);
    EXPECT_EQ((*holder)->placeInAppAction(), action);
    EXPECT_TRUE((*holder)->hasImage());
    ASSERT_TRUE((*holder)->getImageNSURL());
    EXPECT_EQ((*holder)->getImageNSURL()->filename(), "image.png");
    EXPECT_EQ((*holder)->getImageNSData(), (*holder)->remoteImage()->getData());
    EXPECT_EQ((*holder)->getDeepLink(), "app://offer");
    EXPECT_FALSE((*holder)->isDeepLinkEmpty());
    EXPECT_EQ(downloader->addresses.back(), "https://example.com/banner");

    const orvane::PlaceInAppActionImage bare(nullptr);
    EXPECT_TRUE(bare.isDeepLinkEmpty());
    EXPECT_EQ(bare.getDeepLink(), "");
    EXPECT_FALSE(bare.hasImage());

    const auto notification = settle(manager.downloadPlaceNotificationImage(withImage())).value();
    ASSERT_TRUE(notification);
    EXPECT_TRUE((*notification)->hasImage());
    EXPECT_EQ((*notification)->getPlaceNotification()->getUniqId(), "u1");

    downloader->error = PromiseError::other("offline");
    const auto failed = settle(manager.downloadInAppActionImage(action));
    ASSERT_TRUE(failed.error());
    EXPECT_EQ(failed.error()->message(), "offline");
}

// Folders left by an earlier run are swept at the first download.
TEST_F(ImageDownloadTest, SweepsTheFoldersOfEarlierRuns) {
    const fs::path old = world.files().temporaryDirectory() / "orvane-image-Ab12Cd";
    const fs::path other = world.files().temporaryDirectory() / "someone-else";
    fs::create_directories(old);
    fs::create_directories(other);
    std::ofstream(old / "image.png") << "old";
    downloader->answer = orvane::Downloader::Bytes(png(10, 10));
    ASSERT_TRUE(settle(download->downloadImage("https://example.com/a.png", "image")).value());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(other));
}

class RecordingDisplay final : public orvane::DisplayPlaceNotificationDelegate {
public:
    void displayPlaceNotification(const std::shared_ptr<orvane::PlaceNotificationImage>& image) override {
        shown.push_back(image);
    }
    std::vector<std::shared_ptr<orvane::PlaceNotificationImage>> shown;
};

// The queue each step runs on: the file work (sweep and write, inside
// getImageURL) and the resize on the transformation queue, the answer on main.
TEST_F(ImageDownloadTest, FileWorkRunsOnTheTransformationQueueAndOnlyTheResultOnMain) {
    struct Recording final : orvane::AsyncTaskDownloadImage {
        using AsyncTaskDownloadImage::AsyncTaskDownloadImage;
        std::optional<fs::path> getImageURL(const std::string& imageName, const std::string& cacheFile,
                                            const Bytes& data) override {
            onMain = orvane::DispatchQueueUtils::main()->isCurrent();
            onTransformation = orvane::PromiseQueues::transformation()->isCurrent();
            return AsyncTaskDownloadImage::getImageURL(imageName, cacheFile, data);
        }
        bool onMain = true;
        bool onTransformation = false;
    };
    const auto recording = std::make_shared<Recording>(downloader);
    downloader->answer = orvane::Downloader::Bytes(png(10, 10));
    bool answeredOnMain = false;
    const auto image = settle(recording->downloadImage("https://example.com/a.png", "image").map([&](const auto& i) {
        answeredOnMain = orvane::DispatchQueueUtils::main()->isCurrent();
        return i;
    }));
    ASSERT_TRUE(image.value() && (*image.value())->getUrl());
    EXPECT_FALSE(recording->onMain);
    EXPECT_TRUE(recording->onTransformation);
    EXPECT_TRUE(answeredOnMain);
}

// The image folders under the temporary folder.
std::size_t imageFolders(platform::sim::World& world) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(world.files().temporaryDirectory())) {
        if (entry.path().filename().string().rfind(orvane::AsyncTaskDownloadImage::kFolderPrefix, 0) == 0) ++count;
    }
    return count;
}

// A downloaded image's folder goes with the last holder of the image, on the
// transformation queue: an image dropped by the in-app side, one whose file
// the platform refuses as an attachment, one that answered after the
// notification's time limit.
TEST_F(ImageDownloadTest, AnImageFolderGoesWithTheLastHolderOfItsImage) {
    orvane::PlaceImageManager manager(downloader);
    downloader->answer = orvane::Downloader::Bytes(png(40, 20));
    {
        auto action = std::make_shared<actionstest::TestInAppAction>("a1");
        action->setImage("https://example.com/banner");
        auto holder = *settle(manager.downloadInAppActionImagePromise(action)).value();
        ASSERT_TRUE(holder->getImageNSURL());
        EXPECT_EQ(imageFolders(world), 1u);
        auto copy = std::make_shared<orvane::RemoteImage>(*holder->remoteImage());
        holder.reset();
        world.runUntilIdle();
        EXPECT_EQ(imageFolders(world), 1u) << "a copy of the image still holds it";
        copy.reset();
        EXPECT_EQ(imageFolders(world), 1u) << "removed in the background, not on the spot";
    }
    world.runUntilIdle();
    EXPECT_EQ(imageFolders(world), 0u);

    {
        auto holder = *settle(manager.downloadPlaceNotificationImage(withImage())).value();
        ASSERT_TRUE(holder->getImageURL());
        std::ofstream(*holder->getImageURL(), std::ios::trunc) << "<html>";
        testsupport::ScopedLogCapture log;
        const auto content = orvane::ImageNotificationBuilder().generateNotificationForIOS10AndPlus(holder);
        EXPECT_TRUE(content.attachments.empty());
    }
    world.runUntilIdle();
    EXPECT_EQ(imageFolders(world), 0u);

    orvane::NotificationImageTask task(downloader);
    task.setTimeLimit(5);
    const auto display = std::make_shared<RecordingDisplay>();
    downloader->answer.reset();
    {
        testsupport::ScopedLogCapture log;
        task.launchNotificationTask(withImage(), display);
        world.advance(5);
    }
    ASSERT_EQ(display->shown.size(), 1u);
    ASSERT_EQ(downloader->pending.size(), 1u);
    downloader->pending[0].fulfil(orvane::Downloader::Bytes(png(40, 20)));
    downloader->pending.clear();
    world.runUntilIdle();
    EXPECT_EQ(imageFolders(world), 0u);
}

// Each road of a launch shows the notification exactly once: with its image,
// or without it (after the two lines) when the download fails, is cancelled
// or outlasts the time limit, whose late answer is then ignored.
TEST_F(ImageDownloadTest, TheTaskShowsEachNotificationOnce) {
    orvane::NotificationImageTask task(downloader);
    task.setTimeLimit(5);
    const auto display = std::make_shared<RecordingDisplay>();
    testsupport::ScopedLogCapture log;

    downloader->answer = orvane::Downloader::Bytes(png(40, 20));
    task.launchNotificationTask(withImage(), display);
    EXPECT_TRUE(display->shown.empty()) << "a download answers on the main queue";
    world.runUntilIdle();
    ASSERT_EQ(display->shown.size(), 1u);
    EXPECT_TRUE(display->shown[0]->hasImage());
    EXPECT_EQ(log->matching("launchNotificationTask in progress").size(), 1u);
    EXPECT_TRUE(log->matching("download failed").empty());

    struct Road {
        const char* label;
        std::optional<PromiseError> error;
        const char* reason;
    };
    for (const Road& road : {Road{"failed", PromiseError::other("offline"), "offline"},
                             Road{"cancelled", PromiseError::cancelled(), "cancelled"},
                             Road{"no answer", std::nullopt, "no answer within 5.0 s"}}) {
        SCOPED_TRACE(road.label);
        display->shown.clear();
        log.sink().clear();
        downloader->answer.reset();
        downloader->error = road.error;
        task.launchNotificationTask(withImage(), display);
        world.advance(5);
        ASSERT_EQ(display->shown.size(), 1u);
        EXPECT_FALSE(display->shown[0]->hasImage());
        const auto entries = log->entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].message(), "launchNotificationTask in progress for the following place: u1");
        EXPECT_EQ(entries[0].line, 26);
        EXPECT_EQ(entries[1].message(), std::string("download failed for the following place: u1: ") + road.reason);
        EXPECT_EQ(entries[1].level, orvane::LogLevel::error);
        EXPECT_EQ(entries[1].line, 28);
        EXPECT_EQ(entries[1].file, "actions/OrvaneActions/notification/builder/NotificationImageTask");
    }
    // The download that never answered does so now: ignored.
    ASSERT_EQ(downloader->pending.size(), 1u);
    log.sink().clear();
    downloader->pending[0].fulfil(orvane::Downloader::Bytes(png(40, 20)));
    world.runUntilIdle();
    EXPECT_EQ(display->shown.size(), 1u);
    EXPECT_TRUE(log->entries().empty());

    // Without an image: at once, on the caller's thread.
    display->shown.clear();
    task.launchNotificationTask(std::make_shared<TestPlaceNotification>("place", "u2"), display);
    EXPECT_EQ(display->shown.size(), 1u);
}

// The builder attaches the image file under the image's address; a file the
// platform refuses gives no attachment and one error line, a holder whose
// file was not written neither.
TEST_F(ImageDownloadTest, TheBuilderAttachesWhatThePlatformAccepts) {
    const fs::path folder = world.files().temporaryDirectory();
    const Bytes image = png(10, 10);
    std::ofstream(folder / "image.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::ofstream(folder / "page.png") << "<html>";
    struct Case {
        const char* label;
        std::shared_ptr<orvane::RemoteImage> remoteImage;
        bool attached;
        bool errorLine;
    };
    const Case cases[] = {
        {"no image", nullptr, false, false},
        {"an image file", std::make_shared<orvane::RemoteImage>(image, folder / "image.png"), true, false},
        {"bytes kept, no file", std::make_shared<orvane::RemoteImage>(image, std::nullopt), false, false},
        {"not an image", std::make_shared<orvane::RemoteImage>(image, folder / "page.png"), false, true},
        {"a file that is gone", std::make_shared<orvane::RemoteImage>(image, folder / "gone.png"), false, true},
    };
    orvane::ImageNotificationBuilder builder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::ScopedLogCapture log;
        auto notification = withImage();
        notification->setTitle("Welcome").setDescription("Coffee is on us");
        const auto content = builder.generateNotificationForIOS10AndPlus(
            std::make_shared<orvane::PlaceNotificationImage>(c.remoteImage, notification));
        EXPECT_EQ(content.title, "Welcome");
        EXPECT_EQ(content.body, "Coffee is on us");
        if (c.attached) {
            ASSERT_EQ(content.attachments.size(), 1u);
            EXPECT_EQ(content.attachments[0].identifier, "https://example.com/a.png");
            EXPECT_EQ(content.attachments[0].file, folder / "image.png");
        } else {
            EXPECT_TRUE(content.attachments.empty());
        }
        const auto lines = log->matching("error: ");
        EXPECT_EQ(lines.size(), c.errorLine ? 1u : 0u);
        if (c.errorLine && !lines.empty()) {
            EXPECT_EQ(lines[0].function, "createAttachement(placeNotificationImage:options:)");
            EXPECT_EQ(lines[0].line, 41);
        }
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
