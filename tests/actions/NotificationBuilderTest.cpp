/*
 * Tests two parts of notification display: the body text the image builder derives from a
 * notification, and the image task that hands a notification holder to a display delegate. The
 * body cases show the two-character sequence backslash-n turning into a real line break and an
 * empty description falling back to the title. The task test shows the delegate being called on
 * the caller's own thread, once per launch, with a holder that has no image.
 */
#include "OrvaneActions/notification/builder/ImageNotificationBuilder.hpp"
#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"

#include "FilterTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using actionstest::TestPlaceNotification;
using orvane::PlaceNotificationImage;

// Each call builds a new notification, so a case can overwrite the description without affecting
// any other case.
std::shared_ptr<TestPlaceNotification> titled() {
    auto notification = std::make_shared<TestPlaceNotification>("place", "u1");
    notification->setTitle("Welcome").setDescription("Coffee is on us");
    return notification;
}

TEST(ImageNotificationBuilderTest, TheBodyBreaksLinesAtBackslashNOrIsTheTitle) {
    struct Case {
        const char* description;
        const char* body;
    };
    // A trailing backslash with nothing after it stays as it is, and a real newline in the
    // description passes through unchanged.
    const Case cases[] = {
        {"Two\\nlines", "Two\nlines"},
        {"", "Welcome"},
        {"ends with a backslash\\", "ends with a backslash\\"},
        {"\\n\\n", "\n\n"},
        {"a real\nbreak stays", "a real\nbreak stays"},
    };
    for (const auto& c : cases) {
        auto notification = titled();
        notification->setDescription(c.description);
        // Streaming the description into the failure message shows which case failed.
        EXPECT_EQ(orvane::ImageNotificationBuilder::bodyText(*notification), c.body) << c.description;
    }
}

// Records each notification it is given, with the thread that gave it.
class RecordingDisplay final : public orvane::DisplayPlaceNotificationDelegate {
public:
    std::vector<std::shared_ptr<PlaceNotificationImage>> shown;
    std::vector<std::thread::id> threads;
    void displayPlaceNotification(const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) override {
        shown.push_back(placeNotificationImage);
        threads.push_back(std::this_thread::get_id());
    }
};

TEST(NotificationImageTaskTest, ShowsTheNotificationOnceBeforeReturningWithoutImage) {
    orvane::NotificationImageTask task;
    auto display = std::make_shared<RecordingDisplay>();
    const auto notification = titled();
    task.launchNotificationTask(notification, display);
    // The delegate has already been called when the launch returns, so the count can be checked at
    // once.
    ASSERT_EQ(display->shown.size(), 1u);
    ASSERT_NE(display->shown[0], nullptr);
    EXPECT_EQ(display->shown[0]->placeNotification(), notification);
    EXPECT_FALSE(display->shown[0]->hasImage());
    // The same thread id shows that the display ran on the calling thread.
    EXPECT_EQ(display->threads[0], std::this_thread::get_id());

    task.launchNotificationTask(notification, display);
    EXPECT_EQ(display->shown.size(), 2u);
    // The holders are compared as pointers, so a second launch with the same notification must
    // build a new holder.
    EXPECT_NE(display->shown[1], display->shown[0]) << "each launch shows a new holder";
}

} // namespace

} // namespace ORVANE_UNITY_ID
