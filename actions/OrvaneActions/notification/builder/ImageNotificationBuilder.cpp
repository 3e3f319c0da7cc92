/*
 * Builds a platform notification content from a place notification holder. The title comes
 * straight from the notification, the body from bodyText, and at most one attachment from
 * createAttachement. createAttachement checks the holder, its downloaded image and the image's
 * local file in turn, then asks the platform to vet that file before pairing it with the image
 * address as identifier. Only a platform refusal is logged; each other missing piece quietly
 * yields no attachment.
 */
#include "OrvaneActions/notification/builder/ImageNotificationBuilder.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/AttachmentFile.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/builder/ImageNotificationBuilder";

} // namespace

platform::NotificationContent ImageNotificationBuilder::generateNotificationForIOS10AndPlus(
    const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) {
    platform::NotificationContent content;
    if (!placeNotificationImage || !placeNotificationImage->placeNotification()) return content;
    const auto& placeNotification = placeNotificationImage->placeNotification();
    content.title = placeNotification->getTitle();
    content.body = bodyText(*placeNotification);
    // No options are passed, and a missing attachment still leaves the title and body in place.
    if (auto attachment = createAttachement(placeNotificationImage, std::nullopt)) {
        content.attachments.push_back(std::move(*attachment));
    }
    return content;
}

std::optional<platform::NotificationAttachment> ImageNotificationBuilder::createAttachement(
    const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage,
    const std::optional<std::map<std::string, std::string>>&) {
    if (!placeNotificationImage || !placeNotificationImage->placeNotification()) return std::nullopt;
    // A holder whose download gave no remote image, or whose image has no local file, gets no
    // attachment.
    if (!placeNotificationImage->remoteImage()) return std::nullopt;
    const auto file = placeNotificationImage->getImageURL();
    if (!file) return std::nullopt;
    std::string identifier = placeNotificationImage->placeNotification()->getImage();
    // A present result is the refusal: its description and code go into one error line and the
    // attachment is dropped.
    if (const auto refusal = platform::checkAttachmentFile(identifier, *file)) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"error: ", refusal->localizedDescription, " (code ", std::to_string(refusal->code),
                                ")"};
            },
            kLogSource, "createAttachement(placeNotificationImage:options:)", 41);
        return std::nullopt;
    }
    return platform::NotificationAttachment{std::move(identifier), *file};
}

std::string ImageNotificationBuilder::bodyText(const PlaceInformation& placeInformation) {
    std::string description = placeInformation.getDescription();
    // An empty description falls back to the title, so the body is blank only when both are.
    if (description.empty()) return placeInformation.getTitle();
    std::string body;
    body.reserve(description.size());
    for (std::size_t index = 0; index < description.size(); ++index) {
        // Only the two characters backslash and n, as escaped text carries them, become a line
        // break, and the index then skips the n. The four characters a, backslash, n, b give a,
        // line break, b; a lone trailing backslash is copied unchanged.
        if (description[index] == '\\' && index + 1 < description.size() && description[index + 1] == 'n') {
            body.push_back('\n');
            ++index;
        } else {
            body.push_back(description[index]);
        }
    }
    return body;
}

} // namespace orvane
