#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"
#include "OrvaneActions/model/PlaceJsonManager.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// Keeps the multi-notification manager's four content lists across restarts,
// one file each in FileUtils' folder (application support).
//
// A list file is a binary property list whose root is an array of texts: the
// JSON text the place JSON manager makes of each content, in list order, and
// nothing else. Every save writes the whole list given (a content is skipped
// while no JSON manager is registered, so the array is then empty); every
// load reads the whole file anew and decodes each text with the JSON manager,
// skipping texts it refuses (and every text while none is registered).
//
// A list is read from any property list the kit's codec reads (binary or
// XML) whose root is an array of texts. Errors are absorbed: a file that is
// missing, unreadable or not an array of texts (one item that is not a text
// spoils the whole array) loads as an empty list, with no trace of its own
// (FileUtils reports a file it cannot read); a text that is not valid UTF-8
// is skipped like one the JSON manager refuses. A save that cannot encode or
// write its list leaves the previous file as it was and is not reported. A
// save that was written is traced at debug level: a separator, its message
// with the texts written, a separator. A list whose file already holds it (as
// this store last wrote or read it) is not written again, and traced all
// the same; the files are assumed to be this store's alone.
//
// No lock and no queue: each operation runs on the caller's thread (the
// manager's). Only the JSON manager reference is state; the files are the rest.
class NotificationManagerDataHolder {
public:
    using Contents = std::vector<std::shared_ptr<PlaceInformation>>;

    static constexpr const char* keyReceivedContents = "com.tandrel.multiNotificationManager.receivedContents";
    static constexpr const char* keyDisplayedContents = "com.tandrel.multiNotificationManager.displayedContents";
    static constexpr const char* keyToFinaliseContents = "com.tandrel.multiNotificationManager.toFinaliseContents";
    // Named but never read or written.
    static constexpr const char* keyToNotificationGroups = "com.tandrel.multiNotificationManager.toNotificationGroups";
    static constexpr const char* keyToRedundantContent = "com.tandrel.multiNotificationManager.redundantContent";

    NotificationManagerDataHolder() = default;
    virtual ~NotificationManagerDataHolder() = default;

    // None until one is registered.
    const std::shared_ptr<PlaceJsonManager>& getPlaceJsonManager() const { return placeJsonManager_; }

    // Does nothing: the manager resets its lists by saving empty ones.
    virtual void reset();

    // The contents received last.
    virtual void save(const Contents& contents);
    virtual Contents getLastReceivedContent();
    // The same list as getLastReceivedContent().
    virtual Contents getLastNoFilteredReceivedContent();

    // The contents received again while still in proximity.
    virtual void saveRedundant(const Contents& contents);
    virtual Contents getRedundantContent();

    // The notifications waiting to be finalised.
    virtual void saveToFinaliseContent(const Contents& contents);
    virtual Contents getContentToFinalise();

    // The notifications displayed.
    virtual void saveDisplayedContent(const Contents& contents);
    virtual Contents getLastDisplayedContent();

    // Replaces the JSON manager (null: none).
    virtual void registerPlaceJsonManager(std::shared_ptr<PlaceJsonManager> placeJsonManager);

private:
    void saveList(const Contents& contents, const char* fileName, const char* message, const char* function);
    Contents loadList(const char* fileName);

    std::shared_ptr<PlaceJsonManager> placeJsonManager_;
    // File name -> the bytes this store last wrote there or read from there.
    // It assumes one store per folder: the files are this store's.
    std::map<std::string, std::string> onDisk_;
};

} // namespace orvane
