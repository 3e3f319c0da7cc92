/*
 * Tests the store that keeps four lists of place notifications: received, redundant, to-finalise
 * and displayed. Each list lives in its own file in the simulated application support folder as a
 * binary property list array of the JSON texts a registered JSON manager produces. The simulated
 * world can fail a single file step or cut power before one, so the tests check that a save
 * replaces a file whole or not at all, and that a list the file already holds is not written
 * again. A save is traced between separator lines, while loads and failed saves leave no log; a
 * store without a JSON manager writes empty arrays and loads nothing.
 */
#include "OrvaneActions/notification/NotificationManagerDataHolder.hpp"

#include "FilterTestSupport.hpp"
#include "OrvaneCommon/FileUtils.hpp"
#include "PlaceJsonTestSupport.hpp"
#include "platform/PropertyListCodec.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using actionstest::TestCampaign;
using actionstest::TestPlaceJsonManager;
using actionstest::TestPlaceNotification;
using orvane::FileUtils;
using orvane::LogLevel;
using orvane::NotificationManagerDataHolder;
using platform::PropertyList;
using platform::PropertyListCodec;
using Contents = NotificationManagerDataHolder::Contents;

// The source tag on the store's own log lines, used to separate them from other captured output.
constexpr const char* kSource = "actions/OrvaneActions/notification/NotificationManagerDataHolder";
// A line of 45 dashes that frames each save's trace.
const std::string kSeparator(45, '-');

// One of the four lists: its file, its save and load operations, and the
// trace of its saves.
struct List {
    const char* file;
    std::function<void(NotificationManagerDataHolder&, const Contents&)> save;
    std::function<Contents(NotificationManagerDataHolder&)> load;
    const char* message;
    const char* function;
};

// One static table so every test walks the four lists the same way; each entry pairs a file with
// its save, its load and its expected trace text.
const std::vector<List>& lists() {
    using H = NotificationManagerDataHolder;
    static const std::vector<List> all{
        {H::keyReceivedContents, [](H& h, const Contents& c) { h.save(c); },
         [](H& h) { return h.getLastReceivedContent(); }, "saveReceivedContent : ", "save(_:)"},
        {H::keyToRedundantContent, [](H& h, const Contents& c) { h.saveRedundant(c); },
         [](H& h) { return h.getRedundantContent(); }, "saveRedundantContent : ", "saveRedundant(_:)"},
        {H::keyToFinaliseContents, [](H& h, const Contents& c) { h.saveToFinaliseContent(c); },
         [](H& h) { return h.getContentToFinalise(); }, "saveContentToFinalize : ", "saveToFinaliseContent(_:)"},
        {H::keyDisplayedContents, [](H& h, const Contents& c) { h.saveDisplayedContent(c); },
         [](H& h) { return h.getLastDisplayedContent(); }, "saveDisplayedContent : ", "saveDisplayedContent(_:)"},
    };
    return all;
}

// Three contents that differ in every field the JSON form carries.
Contents threeContents(const std::string& prefix) {
    auto first =
        std::make_shared<TestPlaceNotification>("place-1", prefix + "-1", std::make_shared<TestCampaign>("c1"));
    // A fractional delivered date, to check that it survives the JSON round trip.
    first->setDeliveredDate(1700000000.25);
    auto second = std::make_shared<TestPlaceNotification>("place-2", prefix + "-2");
    second->setNotificationIsOnExit(true).setNotificationIsPersistent(true).setDwellTime(1500);
    auto third = std::make_shared<TestPlaceNotification>("place-1", prefix + "-3");
    third->setHasContent(false);
    return {first, second, third};
}

class NotificationManagerDataHolderTest : public ::testing::Test {
protected:
    platform::sim::World world;
    testsupport::ScopedLogCapture capture;
    // The folder the lists are written to; tests read it directly to see exactly which files
    // exist.
    const fs::path support = world.files().applicationSupportDirectory();
    std::shared_ptr<TestPlaceJsonManager> json = std::make_shared<TestPlaceJsonManager>();

    // Contents are compared through their JSON texts, not by pointer.
    std::vector<std::string> jsonOf(const Contents& contents) {
        std::vector<std::string> texts;
        for (const auto& content : contents) texts.push_back(json->placeInformationToJson(content));
        return texts;
    }

    // The texts of a list file; none when it is not a binary array of texts.
    std::optional<std::vector<std::string>> textsInFile(const char* file) {
        const auto data = FileUtils::loadTextFromFileSync(file);
        // Only data that starts with the binary property list header counts, so an XML file fails
        // this check even when the store can load it.
        if (!data || data->rfind("bplist00", 0) != 0) return std::nullopt;
        const auto root = PropertyListCodec::decode(*data);
        if (!root) return std::nullopt;
        const auto* array = std::get_if<PropertyList::Array>(&root->value);
        if (!array) return std::nullopt;
        std::vector<std::string> texts;
        for (const auto& item : *array) {
            const auto* text = std::get_if<std::string>(&item.value);
            // One element that is not text disqualifies the whole file.
            if (!text) return std::nullopt;
            texts.push_back(*text);
        }
        return texts;
    }

    std::vector<std::string> filesInSupport() {
        std::vector<std::string> names;
        if (!fs::exists(support)) return names;
        for (const auto& entry : fs::directory_iterator(support)) names.push_back(entry.path().filename().string());
        // Sorted so that comparisons do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<orvane::LogEntry> ownLines() {
        std::vector<orvane::LogEntry> lines;
        for (const auto& entry : capture->entries()) {
            // Keeps only the store's lines, so log output from anything else does not change the
            // counts.
            if (entry.file == kSource) lines.push_back(entry);
        }
        return lines;
    }
};

TEST_F(NotificationManagerDataHolderTest, EachListRoundTripsThroughItsOwnFileInOrder) {
    NotificationManagerDataHolder holder;
    holder.registerPlaceJsonManager(json);
    EXPECT_EQ(holder.getPlaceJsonManager(), json);
    // Each list gets contents prefixed with its own file name, so a list read from the wrong file
    // would not match.
    for (const auto& list : lists()) list.save(holder, threeContents(list.file));

    // A new store over the same files, as after a restart.
    NotificationManagerDataHolder reopened;
    reopened.registerPlaceJsonManager(json);
    for (const auto& list : lists()) {
        SCOPED_TRACE(list.file);
        const auto expected = jsonOf(threeContents(list.file));
        // Checks both the raw file and the load through the reopened store.
        EXPECT_EQ(textsInFile(list.file), std::optional(expected));
        EXPECT_EQ(jsonOf(list.load(reopened)), expected);
    }
    // The unfiltered received content comes from the same file as the received list.
    EXPECT_EQ(jsonOf(reopened.getLastNoFilteredReceivedContent()),
              jsonOf(threeContents(NotificationManagerDataHolder::keyReceivedContents)));

    // Four files and nothing else: no groups file, no temporary left.
    std::vector<std::string> expectedFiles;
    for (const auto& list : lists()) expectedFiles.push_back(list.file);
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(filesInSupport(), expectedFiles);
    // The groups file has a key but none of these saves writes it.
    EXPECT_FALSE(FileUtils::fileExists(NotificationManagerDataHolder::keyToNotificationGroups));
}

TEST_F(NotificationManagerDataHolderTest, WithoutJsonManagerSavesWriteEmptyArraysAndLoadsAnswerNothing) {
    NotificationManagerDataHolder holder;
    for (const auto& list : lists()) {
        SCOPED_TRACE(list.file);
        list.save(holder, threeContents("x"));
        // Without a JSON manager, each save still writes a file, but the array in it is empty.
        EXPECT_EQ(textsInFile(list.file), std::optional(std::vector<std::string>{}));
    }
    holder.registerPlaceJsonManager(json);
    // Registering a manager afterwards finds no texts, so every load is empty.
    for (const auto& list : lists()) EXPECT_TRUE(list.load(holder).empty()) << list.file;

    // Texts on file are not read while no JSON manager is registered.
    holder.save(threeContents("y"));
    NotificationManagerDataHolder bare;
    // A store with no manager reads nothing even though the file holds three texts; registering
    // reads them, and registering null hides them again.
    EXPECT_TRUE(bare.getLastReceivedContent().empty());
    bare.registerPlaceJsonManager(json);
    EXPECT_EQ(bare.getLastReceivedContent().size(), 3u);
    bare.registerPlaceJsonManager(nullptr);
    EXPECT_TRUE(bare.getLastReceivedContent().empty());
}

TEST_F(NotificationManagerDataHolderTest, ASaveIsTracedBetweenSeparatorsOnceWritten) {
    NotificationManagerDataHolder holder;
    holder.registerPlaceJsonManager(json);
    for (const auto& list : lists()) {
        SCOPED_TRACE(list.file);
        capture.sink().clear();
        // An empty list is still written and traced as "[]".
        list.save(holder, {});
        EXPECT_EQ(textsInFile(list.file), std::optional(std::vector<std::string>{}));
        const auto lines = ownLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].message(), kSeparator);
        EXPECT_EQ(lines[1].message(), std::string(list.message) + "[]");
        EXPECT_EQ(lines[2].message(), kSeparator);
        for (const auto& line : lines) {
            EXPECT_EQ(line.level, LogLevel::debug);
            EXPECT_EQ(line.function, list.function);
        }
        // The total entry count equals the store's own lines, so nothing else logged during the
        // save.
        EXPECT_EQ(capture->entries().size(), 3u);
    }

    // The texts are described quoted, their quotes escaped.
    capture.sink().clear();
    // The trace describes the list of JSON texts, each quoted with its inner quotes escaped.
    holder.saveDisplayedContent({std::make_shared<TestPlaceNotification>("p", "u")});
    ASSERT_EQ(ownLines().size(), 3u);
    EXPECT_EQ(ownLines()[1].message(),
              R"(saveDisplayedContent : ["{\"uniqId\":\"u\",\"placeId\":\"p\",\"hasContent\":true,)"
              R"(\"exit\":false,\"persistent\":false,\"dwellTime\":0}"])");

    // Loading leaves no trace.
    capture.sink().clear();
    for (const auto& list : lists()) list.load(holder);
    EXPECT_TRUE(capture->entries().empty());
}

TEST_F(NotificationManagerDataHolderTest, AFileLoadsOnlyAsAnArrayOfTextsAndOnlyTheTextsTheJsonManagerReads) {
    const auto valid = jsonOf(threeContents("v"));
    // Encodes a property list in binary form; the dereference assumes encoding succeeds for these
    // inputs.
    const auto binary = [](PropertyList list) { return *PropertyListCodec::encodeBinary(list); };
    struct Case {
        const char* label;
        std::optional<std::string> file; // none: no file
        std::vector<std::string> loaded;
    };
    const Case cases[] = {
        {"no file", std::nullopt, {}},
        {"an empty file", std::string(), {}},
        {"garbage", std::string("bplist00 not really\x01\x02", 21), {}},
        {"an XML array of texts",
         *PropertyListCodec::encodeXml(PropertyList::Array{valid[0], valid[1]}),
         {valid[0], valid[1]}},
        {"an XML dictionary", *PropertyListCodec::encodeXml(PropertyList::Dictionary{{"0", valid[0]}}), {}},
        {"an array holding a number", binary(PropertyList::Array{valid[0], std::int64_t{7}, valid[1]}), {}},
        {"a dictionary root", binary(PropertyList::Dictionary{{"0", valid[0]}}), {}},
        {"a text root", binary(PropertyList(valid[0])), {}},
        {"texts the JSON manager refuses",
         binary(PropertyList::Array{"{", valid[0], R"({"uniqId":"u"})", valid[2]}),
         {valid[0], valid[2]}},
    };
    NotificationManagerDataHolder holder;
    holder.registerPlaceJsonManager(json);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        capture.sink().clear();
        for (const auto& list : lists()) {
            // Every case starts with all four files removed, and writes the case's bytes to each
            // of them if it has any.
            FileUtils::deleteFile(list.file);
            if (c.file) {
                ASSERT_TRUE(FileUtils::saveToFileSync(list.file, *c.file));
            }
        }
        for (const auto& list : lists()) EXPECT_EQ(jsonOf(list.load(holder)), c.loaded) << list.file;
        // Rejected or missing files are not logged either.
        EXPECT_TRUE(capture->entries().empty());
    }
}

// A JSON manager whose texts cannot be written in a property list.
class UnwritableJsonManager final : public orvane::PlaceJsonManager {
public:
    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>&) override {
        // A text with an embedded NUL character, which makes the property list encoding fail.
        return std::string("{\0}", 3);
    }
    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string&) override { return nullptr; }
};

TEST_F(NotificationManagerDataHolderTest, AFailedSaveKeepsThePreviousFileAndIsNotTraced) {
    NotificationManagerDataHolder holder;
    holder.registerPlaceJsonManager(json);
    const auto before = jsonOf(threeContents("old"));

    struct Case {
        const char* label;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"a failed write", [&] { world.files().failNth(platform::FileStep::write); }},
        {"a failed sync", [&] { world.files().failNth(platform::FileStep::sync); }},
        {"a failed rename", [&] { world.files().failNth(platform::FileStep::rename); }},
        {"a text that cannot be encoded",
         [&] { holder.registerPlaceJsonManager(std::make_shared<UnwritableJsonManager>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Restores the normal manager first, since the last case replaces it.
        holder.registerPlaceJsonManager(json);
        holder.saveToFinaliseContent(threeContents("old"));
        capture.sink().clear();
        c.fault();
        holder.saveToFinaliseContent(threeContents("new"));
        // A failed save is not traced.
        EXPECT_TRUE(ownLines().empty());
        holder.registerPlaceJsonManager(json);
        EXPECT_EQ(jsonOf(holder.getContentToFinalise()), before);
        // No temporary file is left behind, only the list file holding the old contents.
        EXPECT_EQ(filesInSupport(), std::vector<std::string>{NotificationManagerDataHolder::keyToFinaliseContents});
    }
}

// A list the file already holds is not written again (still traced); a
// failed write, or a file changed under the store and read back, makes the
// next save write.
TEST_F(NotificationManagerDataHolderTest, AListTheFileHoldsIsNotWrittenAgain) {
    NotificationManagerDataHolder holder;
    holder.registerPlaceJsonManager(json);
    // Every completed write ends in a rename, so counting renames counts writes.
    const auto writes = [&] { return world.files().stepCount(platform::FileStep::rename); };
    const auto start = writes();
    holder.saveDisplayedContent(threeContents("a"));
    holder.saveDisplayedContent(threeContents("a"));
    // Saving the same list twice writes once, but both saves are traced.
    EXPECT_EQ(writes() - start, 1u);
    EXPECT_EQ(ownLines().size(), 6u); // both saves traced

    holder.saveDisplayedContent(threeContents("b"));
    EXPECT_EQ(writes() - start, 2u);

    world.files().failNth(platform::FileStep::rename);
    // This save fails at the rename, so the next identical save must write again for the file to
    // end up holding "a".
    holder.saveDisplayedContent(threeContents("a"));
    holder.saveDisplayedContent(threeContents("a"));
    EXPECT_EQ(jsonOf(holder.getLastDisplayedContent()), jsonOf(threeContents("a")));

    // Another writer put a list in the file; once read, saving ours writes it.
    NotificationManagerDataHolder other;
    other.registerPlaceJsonManager(json);
    other.saveDisplayedContent(threeContents("c"));
    // Reading back the other writer's list updates what the holder thinks the file holds.
    EXPECT_EQ(jsonOf(holder.getLastDisplayedContent()), jsonOf(threeContents("c")));
    // So saving "a" writes again, even though "a" was the holder's own last save.
    holder.saveDisplayedContent(threeContents("a"));
    EXPECT_EQ(textsInFile(NotificationManagerDataHolder::keyDisplayedContents), jsonOf(threeContents("a")));
}

TEST_F(NotificationManagerDataHolderTest, APowerCutKeepsTheLastListWrittenWhole) {
    struct Case {
        const char* label;
        std::optional<platform::FileStep> cutBefore; // none: right after a whole save
        const char* survivor;
    };
    using platform::FileStep;
    const Case cases[] = {
        {"before the write", FileStep::write, "old"},   {"before the sync", FileStep::sync, "old"},
        {"before the rename", FileStep::rename, "old"}, {"before the folder sync", FileStep::syncFolder, "old"},
        {"after the save", std::nullopt, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            // The inner scope destroys this holder before reopening, so nothing held in memory
            // carries over to the check.
            NotificationManagerDataHolder holder;
            holder.registerPlaceJsonManager(json);
            holder.saveDisplayedContent(threeContents("old"));
            if (c.cutBefore) world.files().cutPowerBefore(*c.cutBefore);
            holder.saveDisplayedContent(threeContents("new"));
            if (!c.cutBefore) world.files().cutPower();
            // Power comes back on inside the scope, so the files can be read again before the
            // reopened store checks them.
            world.files().powerOn();
        }
        NotificationManagerDataHolder reopened;
        reopened.registerPlaceJsonManager(json);
        // The reopened store reads whatever list survived the cut.
        EXPECT_EQ(jsonOf(reopened.getLastDisplayedContent()), jsonOf(threeContents(c.survivor)));
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
