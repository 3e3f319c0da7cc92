/*
 * Tests of FileUtils' synchronous file helpers and bundle property-list loading against the
 * simulated world's files, which can fail a chosen step or cut power before one. Each test gets a
 * fresh World and log capture; by default files go to the world's application support folder, and
 * counts of captured errors and warnings check that each failure is logged exactly once. A write
 * must replace the file atomically: after a fault or power cut a reader finds the old or the new
 * content, and the next write leaves no temporary behind. Names with folder parts, dots or NULs
 * are refused, as are files that are not regular or exceed kMaxFileSize.
 */
#include "OrvaneCommon/FileUtils.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/PropertyListCodec.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using orvane::FileUtils;
using orvane::LogLevel;
using platform::Bytes;

// Names directly inside folder, sorted so comparisons don't depend on iteration order;
// directory_iterator throws if the folder is missing.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FileUtilsTest : public ::testing::Test {
protected:
    platform::sim::World world;
    testsupport::ScopedLogCapture capture;
    // Initialised from world, so world must stay declared before it.
    const fs::path support = world.files().applicationSupportDirectory();
};

TEST_F(FileUtilsTest, BytesAndTextRoundTripThroughAnAtomicWrite) {
    const std::string name = "com.tandrel.multiNotificationManager.receivedContents";
    // A zero byte and 0xFF show the content is stored as raw bytes, not as text.
    const Bytes bytes = {'b', 'p', 0x00, 0xFF, 0x10};
    EXPECT_FALSE(FileUtils::loadFromFileSync(name).has_value());
    ASSERT_TRUE(FileUtils::saveToFileSync(name, bytes));
    EXPECT_EQ(FileUtils::loadFromFileSync(name), std::optional<Bytes>(bytes));

    // Replacing keeps one file, mode 0600, and no temporary file beside it.
    ASSERT_TRUE(FileUtils::saveToFileSync(name, std::string("second")));
    EXPECT_EQ(FileUtils::loadTextFromFileSync(name), std::optional<std::string>("second"));
    // Only the target name remains, so the temporary used for the replacement was removed.
    EXPECT_EQ(namesIn(support), std::vector<std::string>{name});
    EXPECT_EQ(fs::status(support / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Empty content is stored and read back as empty bytes, which differs from the missing file's
    // empty optional.
    ASSERT_TRUE(FileUtils::saveToFileSync(name, Bytes{}));
    EXPECT_EQ(FileUtils::loadFromFileSync(name), std::optional<Bytes>(Bytes{}));
    EXPECT_TRUE(capture->entries().empty());
}

TEST_F(FileUtilsTest, AGivenFolderIsCreatedAndUsed) {
    const fs::path folder = world.files().root() / "custom" / "nested";
    ASSERT_TRUE(FileUtils::saveToFileSync("notes", std::string("x"), folder));
    EXPECT_TRUE(fs::is_regular_file(folder / "notes"));
    // Without a folder argument the lookup uses the support folder, where this name was never
    // written.
    EXPECT_FALSE(FileUtils::fileExists("notes"));
    EXPECT_TRUE(FileUtils::fileExists("notes", folder));
    EXPECT_EQ(FileUtils::loadTextFromFileSync("notes", folder), std::optional<std::string>("x"));
}

TEST_F(FileUtilsTest, ExistsAndDelete) {
    EXPECT_FALSE(FileUtils::fileExists("td-db-campaigns"));
    EXPECT_FALSE(FileUtils::deleteFile("td-db-campaigns"));
    ASSERT_TRUE(FileUtils::saveToFileSync("td-db-campaigns", std::string("old")));
    EXPECT_TRUE(FileUtils::fileExists("td-db-campaigns"));
    EXPECT_TRUE(FileUtils::deleteFile("td-db-campaigns"));
    EXPECT_FALSE(FileUtils::fileExists("td-db-campaigns"));
    // A second delete of a now missing file answers false without logging.
    EXPECT_FALSE(FileUtils::deleteFile("td-db-campaigns"));
    EXPECT_TRUE(capture->entries().empty()) << "a missing file is no error";

    // A folder is not a file.
    fs::create_directories(support / "folder");
    EXPECT_FALSE(FileUtils::fileExists("folder"));
    EXPECT_FALSE(FileUtils::deleteFile("folder"));
    EXPECT_TRUE(fs::is_directory(support / "folder"));
    // Across the two calls on the folder exactly one error is logged, and the folder itself
    // survives.
    EXPECT_EQ(capture->count(LogLevel::error), 1u);
}

TEST_F(FileUtilsTest, NamesThatAreNotPlainFileNamesAreRefused) {
    // A file one level up, which "../victim" would reach.
    const fs::path victim = support.parent_path() / "victim";
    // Created one level above support, so a dot-dot name that got through would reach it.
    std::ofstream(victim) << "keep";
    const std::vector<std::string> refused = {
        "", ".", "..", "../victim", "a/b", "/tmp/x", std::string("victim\0.txt", 11),
    };
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        capture.sink().clear();
        EXPECT_FALSE(FileUtils::saveToFileSync(name, std::string("overwritten")));
        EXPECT_FALSE(FileUtils::loadFromFileSync(name).has_value());
        EXPECT_FALSE(FileUtils::fileExists(name));
        EXPECT_FALSE(FileUtils::deleteFile(name));
        // Each of the four operations logs one error for every refused name.
        EXPECT_EQ(capture->count(LogLevel::error), 4u);
    }
    std::ifstream in(victim);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
    EXPECT_TRUE(namesIn(support).empty());
}

TEST_F(FileUtilsTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    // The target is a folder that is not empty: the rename fails.
    fs::create_directories(support / "list" / "inside");
    // Renaming the temporary onto a folder that is not empty fails.
    EXPECT_FALSE(FileUtils::saveToFileSync("list", std::string("new")));
    EXPECT_EQ(capture->count(LogLevel::error), 1u);
    // The failed write removed its temporary and left the folder in place.
    EXPECT_EQ(namesIn(support), std::vector<std::string>{"list"});
    EXPECT_TRUE(fs::is_directory(support / "list" / "inside"));
    EXPECT_FALSE(FileUtils::loadFromFileSync("list").has_value());
    // Reading the folder as a file logs a second error.
    EXPECT_EQ(capture->count(LogLevel::error), 2u) << "a folder cannot be read as a file";
}

TEST_F(FileUtilsTest, AFaultAtAnyStepKeepsTheOldFileAndTheNextWriteLeavesNoTemporary) {
    struct Case {
        platform::FileStep step;
        const char* stored; // what a reader finds after the fault
    };
    using platform::FileStep;
    // Every fault up to and including the rename leaves the old content; a fault at syncFolder
    // comes after the rename, so the new content is already in place.
    const Case cases[] = {
        {FileStep::createFolder, "old"}, {FileStep::create, "old"}, {FileStep::write, "old"},
        {FileStep::sync, "old"},         {FileStep::close, "old"},  {FileStep::rename, "old"},
        {FileStep::syncFolder, "new"}, // in place, not yet durable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::describe(c.step));
        capture.sink().clear();
        ASSERT_TRUE(FileUtils::saveToFileSync("list", std::string("old")));
        // Armed only after "old" is saved, so that save is unaffected.
        world.files().failNth(c.step);
        EXPECT_FALSE(FileUtils::saveToFileSync("list", std::string("new")));
        EXPECT_EQ(capture->count(LogLevel::error), 1u);
        // The single error names the failed step as describe renders it.
        EXPECT_TRUE(capture->contains(platform::describe(c.step)));
        EXPECT_EQ(FileUtils::loadTextFromFileSync("list"), std::optional<std::string>(c.stored));
        EXPECT_EQ(namesIn(support), std::vector<std::string>{"list"});
    }
    // A temporary that could not be removed after a failure is swept next time.
    world.files().failNth(platform::FileStep::rename);
    // With both the rename and the removal of the temporary failing, the temporary stays beside
    // list, giving two names until the next save sweeps it.
    world.files().failNth(platform::FileStep::remove);
    EXPECT_FALSE(FileUtils::saveToFileSync("list", std::string("lost")));
    EXPECT_EQ(namesIn(support).size(), 2u);
    ASSERT_TRUE(FileUtils::saveToFileSync("list", std::string("next")));
    EXPECT_EQ(namesIn(support), std::vector<std::string>{"list"});
}

TEST_F(FileUtilsTest, APowerCutAtAnyPointLeavesTheOldFileOrTheNewOne) {
    struct Case {
        const char* label;
        std::optional<platform::FileStep> cutBefore; // none: right after a whole write
        const char* stored;
    };
    using platform::FileStep;
    // A cut at any step before the folder sync leaves the old content; once a whole write has
    // returned true, the new content survives a cut.
    const Case cases[] = {
        {"before write", FileStep::write, "old"},
        {"before sync", FileStep::sync, "old"},
        {"before close", FileStep::close, "old"},
        {"before rename", FileStep::rename, "old"},
        {"before the folder sync", FileStep::syncFolder, "old"},
        {"after the write", std::nullopt, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(FileUtils::saveToFileSync("list", std::string("old")));
        if (c.cutBefore) {
            world.files().cutPowerBefore(*c.cutBefore);
            EXPECT_FALSE(FileUtils::saveToFileSync("list", std::string("new")));
        } else {
            ASSERT_TRUE(FileUtils::saveToFileSync("list", std::string("new")));
            world.files().cutPower();
        }
        world.files().powerOn();
        EXPECT_EQ(FileUtils::loadTextFromFileSync("list"), std::optional<std::string>(c.stored));
        // Two more saves after power returns show that anything the cut left behind is swept,
        // leaving only list and other.
        ASSERT_TRUE(FileUtils::saveToFileSync("other", std::string("x")));
        ASSERT_TRUE(FileUtils::saveToFileSync("list", std::string("again")));
        EXPECT_EQ(namesIn(support), (std::vector<std::string>{"list", "other"})) << "no temporary stays behind";
    }
}

TEST_F(FileUtilsTest, WithoutPlatformFilesEveryOperationFails) {
    // A copy of the world's services with only files cleared.
    auto bare = std::make_shared<platform::Services>(*world.services());
    bare->files = nullptr;
    platform::install(bare);
    EXPECT_FALSE(FileUtils::saveToFileSync("f", std::string("x")));
    EXPECT_FALSE(FileUtils::loadFromFileSync("f").has_value());
    EXPECT_FALSE(FileUtils::loadPlist("OrvaneBeaconDetection").has_value());
    // Errors and warnings are counted together, one per failed call.
    EXPECT_EQ(capture->count(LogLevel::error) + capture->count(LogLevel::warning), 3u);
    // Puts the world's own services back before the fixture is torn down.
    platform::install(world.services());
}

// The beacon detection bundle's parameters, in both property-list formats.
std::string encoded(bool binary) {
    using platform::PropertyList;
    // An integer, two reals and two booleans let the reading test check that each type survives
    // both encodings.
    const PropertyList parameters = PropertyList::Dictionary{
        {"uuids", PropertyList::Array{"B9407F30-F5F8-466E-AFF9-25556B57FE6D", "E2C56DB5-DFFB-48D2-B060-D0F5A71096E0"}},
        {"listSize", 5},
        {"securityDelayBeforeDispatching", 2.5},
        {"maxDelayToWaitBeforeStoppingRanging", 4.0},
        {"scanInForeground", true},
        {"scanInBackground", false},
    };
    auto bytes = binary ? platform::PropertyListCodec::encodeBinary(parameters)
                        : platform::PropertyListCodec::encodeXml(parameters);
    return bytes.value();
}

// Puts at `path` the file kind `label` names ("folder", "fifo", "link to an
// endless file", "over the cap"), or a file holding `content`.
void makeHostileFile(const std::string& label, const fs::path& path, const std::string& content) {
    // An ASSERT failure here returns only from this helper, not from the calling test.
    if (label == "folder") {
        fs::create_directories(path);
    } else if (label == "fifo") {
        // Opening a fifo for reading blocks until a writer appears.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (label == "link to an endless file") {
        // A link to /dev/zero yields content without end.
        fs::create_symlink("/dev/zero", path);
    } else {
        std::ofstream(path, std::ios::binary) << content;
        // One byte past kMaxFileSize, padded with zeros.
        if (label == "over the cap") fs::resize_file(path, FileUtils::kMaxFileSize + 1);
    }
}

// Each of these hung, or was read without bound.
TEST_F(FileUtilsTest, WhatIsNotARegularFileWithinTheCapIsRefusedWithOneError) {
    for (const std::string label : {"folder", "fifo", "link to an endless file", "over the cap"}) {
        SCOPED_TRACE(label);
        capture.sink().clear();
        // Clears the previous case's folder, fifo or link so each kind starts from nothing.
        fs::remove_all(support / "f");
        makeHostileFile(label, support / "f", "x");
        EXPECT_FALSE(FileUtils::loadFromFileSync("f").has_value());
        // Each refused kind logs exactly one error.
        EXPECT_EQ(capture->count(LogLevel::error), 1u);
    }
}

TEST_F(FileUtilsTest, LoadPlistLeavesOutEntriesWhoseTextsTheKitCannotHoldWithOneWarning) {
    using platform::PropertyList;
    const fs::path bundle = world.files().bundleResourceDirectory("OrvaneActions");
    fs::create_directories(bundle);
    // Binary, written byte by byte: our own writer refuses such texts.
    std::string list =
        platform::PropertyListCodec::encodeBinary(PropertyList::Dictionary{{"kept", 1}, {"a_b", 2}, {"text", "caf_"}})
            .value();
    // Each replacement keeps the text's length, so the binary list's byte counts stay consistent.
    list.replace(list.find("a_b"), 3, std::string("a\0b", 3));
    // The single byte 0xE9 cannot end valid UTF-8, so this text is unreadable as such.
    list.replace(list.find("caf_"), 4, "caf\xE9");
    std::ofstream(bundle / "Info.plist", std::ios::binary) << list;
    // Both bad entries are dropped and only "kept" remains, reported by one warning as the only
    // log entry.
    EXPECT_EQ(FileUtils::loadPlist("OrvaneActions"), std::optional<nlohmann::json>(nlohmann::json{{"kept", 1}}));
    EXPECT_EQ(capture->count(LogLevel::warning), 1u);
    EXPECT_EQ(capture->entries().size(), 1u);
}

TEST_F(FileUtilsTest, LoadPlistReadsABundleDictionaryWithItsTypes) {
    const fs::path bundle = world.files().bundleResourceDirectory("OrvaneBeaconDetection");
    fs::create_directories(bundle);
    // The same checks run on the XML encoding and then on the binary one.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        std::ofstream(bundle / "Info.plist", std::ios::binary) << encoded(binary);
        auto plist = FileUtils::loadPlist("OrvaneBeaconDetection");
        ASSERT_TRUE(plist.has_value());
        EXPECT_EQ((*plist)["uuids"],
                  nlohmann::json({"B9407F30-F5F8-466E-AFF9-25556B57FE6D", "E2C56DB5-DFFB-48D2-B060-D0F5A71096E0"}));
        // The integer and real checks show the integer-versus-real distinction is kept, not just
        // the numeric value.
        EXPECT_TRUE((*plist)["listSize"].is_number_integer());
        EXPECT_EQ((*plist)["listSize"], 5);
        EXPECT_TRUE((*plist)["maxDelayToWaitBeforeStoppingRanging"].is_number_float());
        EXPECT_EQ((*plist)["securityDelayBeforeDispatching"], 2.5);
        EXPECT_EQ((*plist)["scanInForeground"], true);
        EXPECT_EQ((*plist)["scanInBackground"], false);
        EXPECT_TRUE((*plist)["scanInBackground"].is_boolean());
    }
    std::ofstream(bundle / "Sound.plist") << R"(<?xml version="1.0"?><plist version="1.0"><dict>
<key>notificationSoundAuthorized</key><true/><key>notificationSoundFile</key><string>ding.caf</string>
</dict></plist>)";
    // The second argument names another list in the same bundle, Sound instead of Info.
    auto sound = FileUtils::loadPlist("OrvaneBeaconDetection", "Sound");
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(*sound, nlohmann::json({{"notificationSoundAuthorized", true}, {"notificationSoundFile", "ding.caf"}}));
    EXPECT_TRUE(capture->entries().empty());
}

TEST_F(FileUtilsTest, LoadPlistAnswersNoneWithOneWarningForAMissingOrBadList) {
    const fs::path bundle = world.files().bundleResourceDirectory("OrvaneActions");
    fs::create_directories(bundle);
    // "missing" and "empty" both carry empty content; only "missing" skips creating the file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing", ""},
        {"garbage", "not a property list"},
        {"empty", ""},
        {"array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"},
        {"truncated", encoded(true).substr(0, 40)},
        // XML allows no NUL character; before, libplist aborted the process.
        {"xml key holding a NUL",
         std::string("<plist version=\"1.0\"><dict><key>a\0b</key><true/></dict></plist>", 62)},
        {"folder", ""},
        {"fifo", ""},
        {"link to an endless file", ""},
        {"over the cap", ""},
    };
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label);
        capture.sink().clear();
        // remove_all also clears a folder left by the "folder" case.
        fs::remove_all(bundle / "Info.plist");
        if (label != "missing") makeHostileFile(label, bundle / "Info.plist", content);
        EXPECT_FALSE(FileUtils::loadPlist("OrvaneActions").has_value());
        EXPECT_EQ(capture->count(LogLevel::warning), 1u);
        EXPECT_EQ(capture->entries().size(), 1u);
    }
    capture.sink().clear();
    // A dot-dot part in either the bundle name or the list name is refused with an error, not a
    // warning.
    EXPECT_FALSE(FileUtils::loadPlist("../OrvaneActions").has_value());
    EXPECT_FALSE(FileUtils::loadPlist("OrvaneActions", "../Info").has_value());
    EXPECT_EQ(capture->count(LogLevel::error), 2u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
