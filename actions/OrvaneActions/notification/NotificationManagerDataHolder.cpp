/*
 * Each public save and get pair forwards to saveList or loadList with its own file-name constant,
 * so all four lists share one encode-and-write path and one read-and-decode path. saveList turns
 * each content into JSON text through the registered JSON manager, wraps the texts in a binary
 * property-list array and writes it. loadList reads the file, checks through textsOf that the root
 * is an array of texts, and turns each text back into a content. The two paths share onDisk_:
 * saveList consults it to skip an identical write, and loadList refreshes or clears it so the next
 * save compares against what the file held.
 */
#include "OrvaneActions/notification/NotificationManagerDataHolder.hpp"

#include "OrvaneActions/extensions/ListDescription.hpp"
#include "OrvaneCommon/FileUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/PropertyList.hpp"
#include "platform/PropertyListCodec.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/NotificationManagerDataHolder";
constexpr const char* kSeparator = "---------------------------------------------";

// The texts of a property list whose root is an array of texts; none for
// anything else.
std::optional<std::vector<std::string>> textsOf(std::string_view data) {
    // Data the codec cannot read and a root of any other kind both end in none, which loadList
    // turns into an empty list.
    const auto root = platform::PropertyListCodec::decode(data);
    if (!root) return std::nullopt;
    const auto* array = std::get_if<platform::PropertyList::Array>(&root->value);
    if (!array) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const auto& item : *array) {
        const auto* text = std::get_if<std::string>(&item.value);
        // One non-text item rejects the whole array rather than being skipped: an array holding a
        // text, a number and a text gives none, not the two texts.
        if (!text) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

} // namespace

void NotificationManagerDataHolder::reset() {}

void NotificationManagerDataHolder::save(const Contents& contents) {
    saveList(contents, keyReceivedContents, "saveReceivedContent : ", "save(_:)");
}

NotificationManagerDataHolder::Contents NotificationManagerDataHolder::getLastReceivedContent() {
    return loadList(keyReceivedContents);
}

NotificationManagerDataHolder::Contents NotificationManagerDataHolder::getLastNoFilteredReceivedContent() {
    return loadList(keyReceivedContents);
}

void NotificationManagerDataHolder::saveRedundant(const Contents& contents) {
    saveList(contents, keyToRedundantContent, "saveRedundantContent : ", "saveRedundant(_:)");
}

NotificationManagerDataHolder::Contents NotificationManagerDataHolder::getRedundantContent() {
    return loadList(keyToRedundantContent);
}

void NotificationManagerDataHolder::saveToFinaliseContent(const Contents& contents) {
    saveList(contents, keyToFinaliseContents, "saveContentToFinalize : ", "saveToFinaliseContent(_:)");
}

NotificationManagerDataHolder::Contents NotificationManagerDataHolder::getContentToFinalise() {
    return loadList(keyToFinaliseContents);
}

void NotificationManagerDataHolder::saveDisplayedContent(const Contents& contents) {
    saveList(contents, keyDisplayedContents, "saveDisplayedContent : ", "saveDisplayedContent(_:)");
}

NotificationManagerDataHolder::Contents NotificationManagerDataHolder::getLastDisplayedContent() {
    return loadList(keyDisplayedContents);
}

void NotificationManagerDataHolder::registerPlaceJsonManager(std::shared_ptr<PlaceJsonManager> placeJsonManager) {
    placeJsonManager_ = std::move(placeJsonManager);
}

void NotificationManagerDataHolder::saveList(const Contents& contents, const char* fileName, const char* message,
                                             const char* function) {
    // Stays empty while no JSON manager is registered, yet the empty array is still encoded and
    // written below.
    std::vector<std::string> texts;
    if (placeJsonManager_) {
        texts.reserve(contents.size());
        for (const auto& content : contents) texts.push_back(placeJsonManager_->placeInformationToJson(content));
    }
    platform::PropertyList::Array array(texts.begin(), texts.end());
    auto data = platform::PropertyListCodec::encodeBinary(platform::PropertyList(std::move(array)));
    // An encoding failure returns before the file or onDisk_ is touched, and without any trace.
    if (!data) return;
    // A list the file already holds, as this store last wrote or read it, is
    // not written again.
    const auto known = onDisk_.find(fileName);
    if (known == onDisk_.end() || known->second != *data) {
        if (!FileUtils::saveToFileSync(fileName, *data)) {
            // After a failed write the file's contents are unknown, so the cached bytes are
            // dropped and the next save writes without comparing.
            onDisk_.erase(fileName);
            return;
        }
        // The bytes are recorded only after a successful write, so the cache reflects the file's
        // contents.
        onDisk_.insert_or_assign(fileName, std::move(*data));
    }
    // Reached both after a write and after a skipped identical write, so the trace does not tell
    // the two apart.
    GlobalLogger::shared().debug([] { return LogItems{kSeparator}; }, kLogSource, function, __LINE__);
    GlobalLogger::shared().debug(
        [&] {
            // The texts are logged rather than the contents, so the trace shows the JSON exactly
            // as encoded.
            return LogItems{message, listDescription(texts)};
        },
        kLogSource, function, __LINE__);
    GlobalLogger::shared().debug([] { return LogItems{kSeparator}; }, kLogSource, function, __LINE__);
}

NotificationManagerDataHolder::Contents NotificationManagerDataHolder::loadList(const char* fileName) {
    const auto data = FileUtils::loadTextFromFileSync(fileName);
    // A missing or unreadable file clears the cache entry, so a later save of this list, even an
    // empty one, is written.
    if (!data) {
        onDisk_.erase(fileName);
        return {};
    }
    // Cached before the texts are checked, so bytes that do not decode still become the comparison
    // point and a different save overwrites them.
    onDisk_.insert_or_assign(fileName, *data);
    const auto texts = textsOf(*data);
    // Without a JSON manager even a well-formed file loads as an empty list.
    if (!texts || !placeJsonManager_) return {};
    Contents contents;
    for (const auto& text : *texts) {
        // Texts the JSON manager refuses are dropped one by one and the rest keep file order:
        // three texts with the second refused give a two-item list.
        if (auto content = placeJsonManager_->jsonToPlaceInformation(text)) contents.push_back(std::move(content));
    }
    return contents;
}

} // namespace orvane
