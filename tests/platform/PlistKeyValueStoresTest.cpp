#include "platform/FolderFiles.hpp"
#include "platform/PropertyListCodec.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "platform/linux/PlistKeyValueStores.hpp"
#include "platform/sim/Scheduler.hpp"
#include "support/ChildProcess.hpp"
#include "support/SanitizedFork.hpp"
#include "support/SlowRenameFiles.hpp"
#include "support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::Bytes;
using platform::KeyValue;
using platform::linuxos::PlistKeyValueStore;
using platform::linuxos::PlistKeyValueStores;
using testsupport::SlowRenameFiles;

class PlistKeyValueStoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temporary_.path();
        ASSERT_FALSE(root_.empty());
        folder_ = root_ / "Preferences";
        files_ = std::make_shared<platform::FolderFiles>(root_);
    }

    // A new stores object over the folder, as a restarted process makes it.
    // Its delayed writes wait on a virtual clock that never moves.
    std::unique_ptr<PlistKeyValueStores> reopen() {
        return std::make_unique<PlistKeyValueStores>(
            files_, folder_, [this](const std::string& m) { warnings_.push_back(m); },
            scheduler_.createSerialRunner("platform.preferences"));
    }

    void writeFile(const fs::path& path, const std::string& content) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    testsupport::TemporaryFolder temporary_{"orvane-plist"};
    fs::path root_;
    fs::path folder_;
    std::shared_ptr<platform::FolderFiles> files_;
    std::vector<std::string> warnings_;
    platform::sim::Scheduler scheduler_{std::make_shared<platform::sim::VirtualClock>()};
};

const std::vector<std::pair<std::string, KeyValue>>& everyKind() {
    static const std::vector<std::pair<std::string, KeyValue>> values = {
        {"bool.true", true},
        {"bool.false", false},
        {"int.zero", std::int64_t{0}},
        {"int.one", std::int64_t{1}},
        {"int.negative", std::int64_t{-42}},
        {"int.min", std::numeric_limits<std::int64_t>::min()},
        {"int.max", std::numeric_limits<std::int64_t>::max()},
        {"double.whole", 13.0},
        {"double.fraction", -0.1},
        {"double.huge", 1.0e308},
        {"string.empty", std::string()},
        {"string.unicode", std::string("caf\xC3\xA9 \xE2\x82\xAC <&>")},
        {"bytes", Bytes{0x00, 0xFF, 0x7F, 0x00}},
        {"bytes.empty", Bytes{}},
        {"array", std::vector<std::string>{"a", "", "\xC3\xBC"}},
        {"array.empty", std::vector<std::string>{}},
    };
    return values;
}

TEST_F(PlistKeyValueStoresTest, EveryKindSurvivesAReloadWithItsTypeAndClearEmptiesTheFile) {
    {
        auto stores = reopen();
        for (const auto& [key, value] : everyKind()) {
            stores->standard()->set(key, value);
            stores->suite("LiveEventGenerator")->set(key, value);
        }
        stores->standard()->set("removed", std::int64_t{5});
        stores->standard()->remove("removed");
        EXPECT_TRUE(stores->standard()->synchronize());
        EXPECT_TRUE(stores->suite("LiveEventGenerator")->synchronize());
    }
    {
        auto stores = reopen();
        for (auto store : {stores->standard(), stores->suite("LiveEventGenerator")}) {
            EXPECT_EQ(store->keys().size(), everyKind().size());
            for (const auto& [key, value] : everyKind()) {
                auto read = store->get(key);
                ASSERT_TRUE(read.has_value()) << key;
                EXPECT_EQ(read->index(), value.index()) << key; // a Boolean stays a Boolean, 13.0 a real
                EXPECT_EQ(*read, value) << key;
            }
            EXPECT_FALSE(store->get("removed").has_value());
        }
        stores->standard()->removeAll();
        EXPECT_TRUE(stores->standard()->synchronize());
    }
    auto stores = reopen();
    EXPECT_TRUE(stores->standard()->keys().empty());
    EXPECT_EQ(stores->suite("LiveEventGenerator")->keys().size(), everyKind().size());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(PlistKeyValueStoresTest, NothingIsWrittenUntilSomethingChanges) {
    auto stores = reopen();
    EXPECT_FALSE(stores->standard()->get("absent").has_value());
    EXPECT_TRUE(stores->standard()->synchronize());
    EXPECT_FALSE(fs::exists(folder_));

    stores->standard()->set("k", true);
    EXPECT_TRUE(fs::is_empty(root_)) << "changes stay in memory until the write delay passes";
    EXPECT_TRUE(stores->standard()->synchronize());
    EXPECT_TRUE(fs::is_regular_file(folder_ / "standard.plist"));
    auto perms = fs::status(folder_ / "standard.plist").permissions();
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::vector<fs::path> entries(fs::directory_iterator(folder_), fs::directory_iterator{});
    EXPECT_EQ(entries.size(), 1u) << "no temporary file is left";
}

TEST_F(PlistKeyValueStoresTest, AFileWrittenElsewhereKeepsItsTypesAndItsOtherKindsAsTheyAre) {
    writeFile(folder_ / "standard.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>flag</key><true/>
  <key>count</key><integer>-5</integer>
  <key>delay</key><real>2</real>
  <key>name</key><string>x</string>
  <key>when</key><date>2020-01-01T00:00:00Z</date>
  <key>nested</key><dict><key>a</key><string>b</string></dict>
  <key>mixed</key><array><string>a</string><integer>1</integer></array>
</dict></plist>)");
    auto store = reopen()->standard();
    EXPECT_EQ(store->get("flag"), KeyValue(true));
    EXPECT_EQ(store->get("count"), KeyValue(std::int64_t{-5}));
    EXPECT_EQ(store->get("delay"), KeyValue(2.0));
    EXPECT_EQ(store->get("name"), KeyValue(std::string("x")));
    // Kinds the store has no value for are listed, not given.
    EXPECT_FALSE(store->get("when").has_value());
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"count", "delay", "flag", "name", "mixed", "nested", "when"}));

    // Replaced, removed, or kept through a rewrite.
    EXPECT_TRUE(store->set("nested", std::string("now a text")));
    store->remove("mixed");
    ASSERT_TRUE(store->synchronize());
    auto reopened = reopen()->standard();
    EXPECT_EQ(reopened->get("nested"), KeyValue(std::string("now a text")));
    EXPECT_EQ(reopened->keys(), (std::vector<std::string>{"count", "delay", "flag", "name", "nested", "when"}));
    reopened->removeAll();
    ASSERT_TRUE(reopened->synchronize());
    EXPECT_TRUE(reopen()->standard()->keys().empty());
    EXPECT_TRUE(warnings_.empty());
}

// Before, a NUL in a key or text aborted the process inside libplist at
// every start of the application.
TEST_F(PlistKeyValueStoresTest, EntriesWhoseTextsTheStoreCannotHoldAreLeftOutWithOneWarning) {
    std::string file = platform::PropertyListCodec::encodeBinary(
                           platform::PropertyList::Dictionary{{"kept", 1}, {"a_b", 2}, {"text", "x_y"}})
                           .value();
    file.replace(file.find("a_b"), 3, std::string("a\0b", 3));
    file.replace(file.find("x_y"), 3, std::string("x\0y", 3));
    writeFile(folder_ / "standard.plist", file);
    auto store = reopen()->standard();
    EXPECT_EQ(store->keys(), std::vector<std::string>{"kept"});
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("left out \"a\\0b\", \"text\""), std::string::npos) << warnings_[0];

    // The same reading from bytes alone.
    warnings_.clear();
    auto fromBytes =
        PlistKeyValueStore::fromFileContent(file, [this](const std::string& m) { warnings_.push_back(m); });
    EXPECT_EQ(fromBytes->keys(), std::vector<std::string>{"kept"});
    EXPECT_EQ(warnings_.size(), 1u);
}

// Another program's reading of the file after the store rewrote it. Before,
// arrays, dictionaries, dates and data of other kinds were dropped on reading
// and deleted from the file by the next write.
TEST_F(PlistKeyValueStoresTest, AnotherProgramReadsBackEveryEntryItWroteAfterTheStoreWritesOneKey) {
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not here";
    const fs::path script = root_ / "other.py";
    writeFile(script, R"(import datetime, plistlib, sys
binary = sys.argv[3] == "binary"
entries = {
    # An XML list holds whole seconds.
    "dates": [datetime.datetime(2020, 5, 17, 12, 30, 45, 123456 if binary else 0), datetime.datetime(1990, 1, 1)],
    "settings": {"volume": 0.25, "names": ["a", "b"], "when": datetime.datetime(2031, 1, 1, 0, 0, 1)},
    "blob": b"\x00\x01\xff",
    "mixed": ["text", 1, True, 2.5],
    "big": 2**40,
    "kept": "caf\u00e9",
}
if binary:  # identifiers have no XML form here
    entries["archive"] = {"$objects": [plistlib.UID(1), "x"], "$top": {"root": plistlib.UID(1)}}
if sys.argv[1] == "write":
    fmt = plistlib.FMT_BINARY if binary else plistlib.FMT_XML
    with open(sys.argv[2], "wb") as f:
        plistlib.dump(dict(entries, written="before"), f, fmt=fmt)
else:
    with open(sys.argv[2], "rb") as f:
        read = plistlib.load(f)
    assert read.pop("written") == "by the store", read
    assert read == entries, read
)");
    const fs::path file = folder_ / "standard.plist";
    fs::create_directories(folder_);
    for (const std::string format : {"binary", "xml"}) {
        SCOPED_TRACE(format);
        const std::string run = "python3 '" + script.string() + "' ";
        ASSERT_EQ(std::system((run + "write '" + file.string() + "' " + format).c_str()), 0);
        auto store = reopen()->standard();
        EXPECT_EQ(store->get("kept"), KeyValue(std::string("caf\xC3\xA9")));
        EXPECT_TRUE(store->set("written", std::string("by the store")));
        ASSERT_TRUE(store->synchronize());
        EXPECT_EQ(std::system((run + "read '" + file.string() + "' " + format).c_str()), 0);
    }
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(PlistKeyValueStoresTest, AnUnreadableFileIsAnEmptyStoreWithOneWarning) {
    // A valid file, to cut short below.
    {
        auto stores = reopen();
        for (const auto& [key, value] : everyKind()) stores->standard()->set(key, value);
        ASSERT_TRUE(stores->standard()->synchronize());
    }
    std::ifstream in(folder_ / "standard.plist", std::ios::binary);
    std::string valid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", "this is not a property list \x01\x02\xFF"},
        {"empty", ""},
        {"truncated binary", valid.substr(0, valid.size() / 2)},
        {"binary header only", "bplist00"},
        {"array at the root",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"},
        {"unclosed xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b"},
        // XML allows no NUL character: the file is not a property list.
        {"xml key holding a NUL",
         std::string("<plist version=\"1.0\"><dict><key>a\0b</key><true/></dict></plist>", 62)},
        {"xml key referring to a NUL", "<plist version=\"1.0\"><dict><key>a&#0;b</key><true/></dict></plist>"},
        // Each of these threw, hung with the store's lock held, or was read
        // without bound.
        {"folder", ""},
        {"fifo", ""},
        {"link to an endless file", ""},
        {"over the cap", ""},
    };
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label);
        fs::remove_all(folder_ / "standard.plist");
        if (label == "folder") {
            fs::create_directories(folder_ / "standard.plist");
        } else if (label == "fifo") {
            ASSERT_EQ(::mkfifo((folder_ / "standard.plist").c_str(), 0600), 0);
        } else if (label == "link to an endless file") {
            fs::create_symlink("/dev/zero", folder_ / "standard.plist");
        } else if (label == "over the cap") {
            writeFile(folder_ / "standard.plist", valid);
            fs::resize_file(folder_ / "standard.plist", PlistKeyValueStore::kMaxFileSize + 1);
        } else {
            writeFile(folder_ / "standard.plist", content);
        }
        warnings_.clear();
        auto stores = reopen();
        auto store = stores->standard();
        EXPECT_TRUE(store->keys().empty());
        EXPECT_FALSE(store->get("bool.true").has_value());
        EXPECT_EQ(warnings_.size(), 1u);

        // Later use adds no warning, and a write replaces the bad file (a
        // folder cannot be replaced by a file).
        if (label == "folder") continue;
        store->set("k", std::int64_t{1});
        EXPECT_TRUE(store->synchronize());
        EXPECT_EQ(warnings_.size(), 1u);
        EXPECT_EQ(reopen()->standard()->get("k"), KeyValue(std::int64_t{1}));
        EXPECT_EQ(warnings_.size(), 1u);
    }
}

TEST_F(PlistKeyValueStoresTest, AFailedWriteAnswersFalseWarnsOnceAndKeepsTheChangesPending) {
    writeFile(root_ / "blocker", "a file where the folder should be");
    folder_ = root_ / "blocker" / "Preferences";
    auto stores = reopen();
    auto store = stores->suite("s");
    store->set("k", std::string("v"));
    EXPECT_FALSE(store->synchronize());
    EXPECT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(store->get("k"), KeyValue(std::string("v")));

    fs::remove(root_ / "blocker");
    EXPECT_TRUE(store->synchronize());
    EXPECT_EQ(reopen()->suite("s")->get("k"), KeyValue(std::string("v")));
}

TEST_F(PlistKeyValueStoresTest, SuiteNamesNeverLeaveTheFolder) {
    const std::vector<std::string> names = {
        "../escape",
        "../../outside",
        "a/b",
        "a%2Fb",
        "/absolute",
        "with space",
        "LiveEventGenerator",
        "com.orvane.enterNotif.dataStore",
        std::string("nul\0byte", 8),
        "\xC3\xBC",
        "...",
        "standard",
    };
    {
        auto stores = reopen();
        for (std::size_t i = 0; i < names.size(); ++i) {
            stores->suite(names[i])->set("index", std::int64_t(i));
            EXPECT_TRUE(stores->suite(names[i])->synchronize()) << names[i];
        }
    }
    // Every file is a direct child of the folder, one per suite.
    std::vector<fs::path> outside(fs::directory_iterator(root_), fs::directory_iterator{});
    EXPECT_EQ(outside, std::vector<fs::path>{folder_});
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_EQ(entry.path().parent_path(), folder_) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, names.size());
    auto stores = reopen();
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(stores->suite(names[i])->get("index"), KeyValue(std::int64_t(i))) << names[i];
    }
    EXPECT_FALSE(stores->standard()->get("index").has_value());
    EXPECT_TRUE(warnings_.empty());

    EXPECT_EQ(PlistKeyValueStores::suiteFileName("LiveEventGenerator"), "suite.LiveEventGenerator.plist");
    EXPECT_EQ(PlistKeyValueStores::suiteFileName("../x y"), "suite...%2Fx%20y.plist");
}

TEST_F(PlistKeyValueStoresTest, RefusedSuiteNamesLiveInMemoryOnly) {
    auto stores = reopen();
    for (const std::string& name : std::vector<std::string>{"", ".", "..", std::string(300, 'n')}) {
        SCOPED_TRACE(name.size());
        warnings_.clear();
        auto store = stores->suite(name);
        EXPECT_EQ(warnings_.size(), 1u);
        EXPECT_EQ(stores->suite(name), store);
        store->set("k", true);
        EXPECT_EQ(store->get("k"), KeyValue(true));
        EXPECT_FALSE(store->synchronize());
    }
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(PlistKeyValueStoresTest, TheSameNameAnswersTheSameStore) {
    auto stores = reopen();
    EXPECT_EQ(stores->standard(), stores->standard());
    EXPECT_EQ(stores->suite("a"), stores->suite("a"));
    EXPECT_NE(stores->suite("a"), stores->suite("b"));
    EXPECT_NE(stores->standard(), stores->suite("standard"));
}

TEST_F(PlistKeyValueStoresTest, ConcurrentWritersLoseNothing) {
    auto stores = reopen();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&stores, t] {
            for (int i = 0; i < 50; ++i) {
                auto store = (i % 2 == 0) ? stores->standard() : stores->suite("shared");
                store->set("t" + std::to_string(t) + "." + std::to_string(i), std::int64_t{i});
                if (i % 10 == 0) store->synchronize();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(stores->standard()->synchronize());
    EXPECT_TRUE(stores->suite("shared")->synchronize());
    auto reopened = reopen();
    EXPECT_EQ(reopened->standard()->keys().size(), 100u);
    EXPECT_EQ(reopened->suite("shared")->keys().size(), 100u);
}

// Before, the store wrote a file over the bound it reads, and the next start
// refused it whole: the small value went with the large one.
TEST_F(PlistKeyValueStoresTest, AWriteOverTheReadBoundIsRefusedAndTheOldFileStays) {
    {
        auto stores = reopen();
        auto store = stores->standard();
        store->set("small", true);
        ASSERT_TRUE(store->synchronize());
        store->set("large", Bytes(PlistKeyValueStore::kMaxFileSize, 0x5A));
        EXPECT_FALSE(store->synchronize());
        ASSERT_FALSE(warnings_.empty());
        EXPECT_THAT(warnings_.back(), ::testing::HasSubstr("is not written: it would be"));
        EXPECT_LE(fs::file_size(folder_ / "standard.plist"), PlistKeyValueStore::kMaxFileSize);
        EXPECT_EQ(store->get("large")->index(), KeyValue(Bytes()).index()) << "the value stays in memory";
        store->remove("large");
        EXPECT_TRUE(store->synchronize()) << "once it fits, the store writes again";
        store->set("after", true);
    }
    auto stores = reopen();
    EXPECT_EQ(stores->standard()->get("small"), KeyValue(true));
    EXPECT_EQ(stores->standard()->get("after"), KeyValue(true));
}

TEST_F(PlistKeyValueStoresTest, LinuxServicesKeepPreferencesUnderTheDataFolder) {
    auto services = platform::linuxos::makeDefaultServices(root_);
    services->keyValueStores->standard()->set("k", true);
    EXPECT_TRUE(services->keyValueStores->standard()->synchronize());
    EXPECT_EQ(reopen()->standard()->get("k"), KeyValue(true));
}

TEST_F(PlistKeyValueStoresTest, AFileHasOneStoreInAProcessWhoeverOpensIt) {
    // A second stores object over the folder (the platform installed again
    // while a kit object holds a store of the first): the same store, so
    // neither write drops the other's keys.
    auto first = reopen();
    auto second = reopen();
    EXPECT_EQ(first->standard(), second->standard());
    EXPECT_EQ(first->suite("s"), second->suite("s"));
    EXPECT_EQ(first->standard(), PlistKeyValueStore::open(files_, folder_ / "." / "standard.plist", {}));
    first->standard()->set("first", true);
    second->standard()->set("second", true);
    EXPECT_TRUE(first->standard()->synchronize());
    second.reset();
    first.reset();
    auto stores = reopen();
    EXPECT_EQ(stores->standard()->get("first"), KeyValue(true));
    EXPECT_EQ(stores->standard()->get("second"), KeyValue(true));
}

TEST_F(PlistKeyValueStoresTest, OpeningTheFileOfAStoreBeingDestroyedWaitsForItsLastWrite) {
    auto slow = std::make_shared<SlowRenameFiles>(root_, std::chrono::milliseconds(300));
    auto dropped = PlistKeyValueStore::open(slow, folder_ / "standard.plist", {});
    dropped->set("dropped", true);
    // Its last owner lets it go on another thread: its destruction writes.
    std::thread release([store = std::move(dropped)]() mutable { store.reset(); });
    slow->waitForRename();
    {
        auto stores = reopen(); // the folder opened again meanwhile
        stores->standard()->set("opened", true);
        EXPECT_TRUE(stores->standard()->synchronize());
    }
    release.join();
    auto stores = reopen();
    EXPECT_EQ(stores->standard()->get("dropped"), KeyValue(true)) << "the later write dropped the first store's key";
    EXPECT_EQ(stores->standard()->get("opened"), KeyValue(true));
}

// The other process of the tests below: this test program started again
// with kChildVariable set to a mode and kChildFolderVariable to a folder. It
// does its part before main, over the real Linux stores, in a process that
// holds nothing of the tests' state, and never reaches main. Its standard
// error goes to kChildErrorFile in the folder.
constexpr const char* kChildVariable = "ORVANE_PREFERENCES_CHILD";
constexpr const char* kChildFolderVariable = "ORVANE_PREFERENCES_CHILD_FOLDER";
constexpr const char* kChildErrorFile = "stderr.txt";
constexpr const char* kRenamesFile = "renames.txt";
// A process that never ends by itself is given this long; a child of the
// child, less, so that it is killed before its parent is. Far more than any
// of them takes, on a machine loaded many times over: the bounds only tell a
// hang.
constexpr auto kChildBound = std::chrono::seconds(120);
constexpr auto kGrandchildBound = std::chrono::seconds(60);

// The application's logger, made after the first store as a function-local
// static: destroyed at exit before the stores' last write. A use after its
// destruction ends the process with 42.
class LateLogger {
public:
    ~LateLogger() { destroyed = true; }
    void add(const std::string& line) {
        if (destroyed) {
            std::fputs("the application's handler was called after its destruction\n", stderr);
            ::_exit(42);
        }
        lines_.push_back(line);
    }
    static LateLogger& shared() {
        static LateLogger logger;
        return logger;
    }

private:
    static inline bool destroyed = false;
    std::vector<std::string> lines_;
};

// Set in a child made by fork(): the objects its parent's threads held look
// lost there, since those threads are not, and the leak check at its exit
// (under the sanitizers) would report them.
bool forkedChild = false;

} // namespace

extern "C" int __lsan_is_turned_off() {
    return forkedChild ? 1 : 0;
}

namespace {

// Waits (at most kGrandchildBound) for `pid`, killed otherwise: its exit
// code, or -1 when it had to be killed or was killed.
int waitForChild(pid_t pid) {
    return testsupport::waitForForkedChild(pid, kGrandchildBound);
}

// Modes:
//  "exit": sets values and ends through std::exit, as a return from main
//    does, well within the write delay.
//  "wait": sets a value and waits to be killed.
//  "release-on-thread": the last owner of a store lets it go on another
//    thread, whose write is slow, as the process exits.
//  "exit-in-set", "exit-in-write": a warning handler that ends the process
//    (std::exit(3)), called for a refused value or a failed write.
//  "late-handler": a failed write at exit, whose warning the application's
//    handler (a static destroyed by then) must not get.
//  "fork-pending": a child forked with a change pending ends with std::exit
//    after this process wrote a newer value. Exits 0.
//  "fork-mid-write": a child forked while a write holds the store's lock
//    ends with std::exit. Exits 0 when the child ended, 1 when it hung.
//  "exit-in-destruction": the warning of a store's last write (which fails)
//    reaches a handler that ends the process (std::exit(3)).
//  "open-in-destruction": that handler opens the same file again, and
//    writes it; the destruction then returns, and the process exits 0.
//  "release-hangs-at-exit": the last owner of a store lets it go on another
//    thread as the process exits, and its last write never ends. Exits 0.
//  "fork-while-writing": 20 children forked while a thread of this process
//    sets and writes two stores; each child sets a value in the first and
//    writes the second, then ends with std::exit. Renames go to
//    kRenamesFile. Exits with the number of children that did not end.
//  "change-at-exit": values set once the exit hook has run, by a global
//    object's destructor and by an exit handler registered before the first
//    store was opened.
bool runChildIfAsked() {
    const char* mode = std::getenv(kChildVariable);
    const char* root = std::getenv(kChildFolderVariable);
    if (!mode || !root) return false;
    std::freopen((fs::path(root) / kChildErrorFile).c_str(), "w", stderr);
    const std::string_view m = mode;
    const fs::path folder = fs::path(root) / "Preferences";
    // Reachable from a global until the end, as an application's installed
    // services are: the process does not destroy it.
    static PlistKeyValueStores* stores = nullptr;
    auto files = std::make_shared<platform::FolderFiles>(root);
    if (m == "exit") {
        stores = new PlistKeyValueStores(files, folder);
        stores->standard()->set("answer", std::string("kept at exit"));
        stores->suite("s")->set("answer", true);
        std::exit(0);
    }
    if (m == "wait") {
        stores = new PlistKeyValueStores(files, folder);
        stores->standard()->set("answer", std::string("written after a second"));
        for (;;) ::pause();
    }
    if (m == "release-on-thread") {
        auto slow = std::make_shared<SlowRenameFiles>(root, std::chrono::milliseconds(500));
        auto store = PlistKeyValueStore::open(slow, folder / "standard.plist", {});
        store->set("answer", std::string("written by its last owner"));
        std::thread([store = std::move(store)]() mutable { store.reset(); }).detach();
        slow->waitForRename();
        std::exit(0);
    }
    if (m == "exit-in-set" || m == "exit-in-write") {
        // In "exit-in-write" the folder is a file: no write can succeed.
        if (m == "exit-in-write") std::ofstream(folder) << "not a folder";
        stores = new PlistKeyValueStores(files, folder, [](const std::string&) { std::exit(3); });
        auto store = stores->standard();
        store->set("kept", true);
        if (m == "exit-in-set") store->set("caf\xE9", true);
        (void)store->synchronize();
        std::exit(0);
    }
    if (m == "late-handler") {
        std::ofstream(folder) << "not a folder";
        stores = new PlistKeyValueStores(files, folder, [](const std::string& m) { LateLogger::shared().add(m); });
        stores->standard()->set("k", true);
        LateLogger::shared().add("the application starts logging");
        std::exit(0);
    }
    if (m == "fork-pending") {
        stores = new PlistKeyValueStores(files, folder);
        stores->standard()->set("answer", std::string("the parent's old value"));
        int pipe[2];
        if (::pipe(pipe) != 0) ::_exit(2);
        const pid_t child = ::fork();
        if (child == 0) {
            forkedChild = true;
            char go = 0;
            (void)::read(pipe[0], &go, 1);
            std::exit(0); // its copy of the store holds the old value, pending
        }
        stores->standard()->set("answer", std::string("the parent's new value"));
        const bool written = stores->standard()->synchronize();
        (void)::write(pipe[1], "g", 1);
        const int code = waitForChild(child);
        ::_exit(written && code == 0 ? 0 : 1);
    }
    if (m == "fork-mid-write") {
        auto slow = std::make_shared<SlowRenameFiles>(root, std::chrono::milliseconds(2000));
        auto store = PlistKeyValueStore::open(slow, folder / "standard.plist", {});
        store->set("answer", std::string("written while a child was forked"));
        std::thread writer([store] { (void)store->synchronize(); });
        slow->waitForRename();
        const pid_t child = ::fork();
        if (child == 0) {
            forkedChild = true;
            std::exit(0);
        }
        const int code = waitForChild(child);
        writer.join();
        ::_exit(code == 0 ? 0 : 1);
    }
    if (m == "exit-in-destruction" || m == "open-in-destruction") {
        std::ofstream(folder) << "not a folder"; // the last write fails, and warns
        const bool reopen = m == "open-in-destruction";
        auto store = PlistKeyValueStore::open(files, folder / "standard.plist", [=](const std::string&) {
            if (!reopen) std::exit(3);
            fs::remove(folder);
            auto again = PlistKeyValueStore::open(files, folder / "standard.plist", {});
            again->set("reopened", true);
            if (!again->synchronize()) ::_exit(4);
        });
        store->set("dropped", true);
        store.reset();
        std::fputs("the destruction returned\n", stderr);
        std::exit(0);
    }
    if (m == "release-hangs-at-exit") {
        auto slow = std::make_shared<SlowRenameFiles>(root, std::chrono::hours(1));
        auto store = PlistKeyValueStore::open(slow, folder / "standard.plist", {});
        store->set("answer", true);
        std::thread([store = std::move(store)]() mutable { store.reset(); }).detach();
        slow->waitForRename();
        std::exit(0);
    }
    if (m == "fork-while-writing") {
        auto slow =
            std::make_shared<SlowRenameFiles>(root, std::chrono::milliseconds(2), fs::path(root) / kRenamesFile);
        auto first = PlistKeyValueStore::open(slow, folder / "first.plist", {});
        auto second = PlistKeyValueStore::open(slow, folder / "second.plist", {});
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (std::int64_t i = 0; !done.load(); ++i) {
                first->set("n", i);
                (void)first->synchronize();
                second->set("n", i);
                (void)second->synchronize();
            }
        });
        slow->waitForRename();
        int hung = 0;
        for (int i = 0; i < 20; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                forkedChild = true;
                // Asked of the copy of the parent's stores: each returns, and
                // only the write asked for is made.
                first->set("child", true);
                (void)first->keys();
                (void)second->synchronize();
                std::exit(0);
            }
            if (waitForChild(child) != 0) ++hung;
        }
        done = true;
        writer.join();
        ::_exit(hung);
    }
    if (m == "change-at-exit") {
        // Made before the first store is opened, which registers the exit
        // hook: the destructor and the handler run after it.
        struct SetsAtDestruction {
            ~SetsAtDestruction() { stores->standard()->set("from a destructor", true); }
        };
        static SetsAtDestruction setsAtDestruction;
        std::atexit([] { stores->standard()->set("from an exit handler", true); });
        stores = new PlistKeyValueStores(files, folder);
        stores->standard()->set("answer", true);
        std::exit(0);
    }
    ::_exit(127);
}

[[maybe_unused]] const bool childRan = runChildIfAsked();

// This program started again as the child above, over `root`, in a process
// group of its own.
testsupport::ChildProcess startChild(const fs::path& root, const std::string& mode) {
    return testsupport::ChildProcess(
        {"/proc/self/exe"},
        testsupport::ChildProcess::environmentWith(
            {std::string(kChildVariable) + "=" + mode, std::string(kChildFolderVariable) + "=" + root.string()}));
}

TEST_F(PlistKeyValueStoresTest, AValueSetByAProcessThatExitsNormallyIsReadAtTheNextStart) {
    auto child = startChild(root_, "exit");
    ASSERT_TRUE(child.started());
    const int status = child.wait(kChildBound);
    ASSERT_EQ(testsupport::exitCodeOf(status), 0) << status;
    auto stores = reopen();
    EXPECT_EQ(stores->standard()->get("answer"), KeyValue(std::string("kept at exit")));
    EXPECT_EQ(stores->suite("s")->get("answer"), KeyValue(true));
}

TEST_F(PlistKeyValueStoresTest, AValueSetByAProcessKilledAfterTheWriteDelayIsReadAtTheNextStart) {
    auto child = startChild(root_, "wait");
    ASSERT_TRUE(child.started());
    // The file comes about a second after the change; allow far more.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(30 * PlistKeyValueStore::kWriteDelaySeconds);
    while (!fs::exists(folder_ / "standard.plist") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.kill();
    EXPECT_EQ(reopen()->standard()->get("answer"), KeyValue(std::string("written after a second")));
}

// The standard error of the child that ran in `root`.
std::string childErrors(const fs::path& root) {
    std::ifstream in(root / kChildErrorFile);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the child in `mode` over `root`: its exit code, or -1 when it was
// killed or had to be killed after kChildBound.
int runChild(const fs::path& root, const std::string& mode) {
    auto child = startChild(root, mode);
    if (!child.started()) return -2;
    return testsupport::exitCodeOf(child.wait(kChildBound));
}

TEST_F(PlistKeyValueStoresTest, AStoreWhoseLastOwnerLetsItGoOnAnotherThreadAtExitIsWrittenWhole) {
    ASSERT_EQ(runChild(root_, "release-on-thread"), 0) << childErrors(root_);
    EXPECT_EQ(reopen()->standard()->get("answer"), KeyValue(std::string("written by its last owner")));
}

TEST_F(PlistKeyValueStoresTest, AWarningHandlerThatEndsTheProcessEndsIt) {
    // Before, the exit waited for good for the store being destroyed on the
    // exiting thread itself.
    for (const char* mode : {"exit-in-set", "exit-in-write", "exit-in-destruction"}) {
        SCOPED_TRACE(mode);
        testsupport::TemporaryFolder folder{"orvane-plist-child"};
        EXPECT_EQ(runChild(folder.path(), mode), 3) << "the process did not end: " << childErrors(folder.path());
    }
    testsupport::TemporaryFolder folder{"orvane-plist-child"};
    ASSERT_EQ(runChild(folder.path(), "exit-in-set"), 3);
    // The value set before the refusal was written at exit.
    EXPECT_EQ(PlistKeyValueStores(files_, folder.path() / "Preferences").standard()->get("kept"), KeyValue(true));
}

// Before, the handler waited for good in open() for the store being
// destroyed under it.
TEST_F(PlistKeyValueStoresTest, AHandlerCalledFromAStoresDestructionOpensItsFileAgain) {
    ASSERT_EQ(runChild(root_, "open-in-destruction"), 0) << childErrors(root_);
    EXPECT_THAT(childErrors(root_), ::testing::HasSubstr("the destruction returned"));
    EXPECT_EQ(reopen()->standard()->get("reopened"), KeyValue(true));
}

// Before, the exit waited for the write for good (the child was killed).
TEST_F(PlistKeyValueStoresTest, TheExitWaitsForAWriteThatNeverEndsOnAnotherThreadOnlySoLong) {
    EXPECT_EQ(runChild(root_, "release-hangs-at-exit"), 0) << childErrors(root_);
}

// Before, nothing wrote them: the writer had stopped.
TEST_F(PlistKeyValueStoresTest, AChangeMadeOnceTheProcessExitsIsWrittenAtOnce) {
    ASSERT_EQ(runChild(root_, "change-at-exit"), 0) << childErrors(root_);
    auto stores = reopen();
    EXPECT_EQ(stores->standard()->get("answer"), KeyValue(true));
    EXPECT_EQ(stores->standard()->get("from a destructor"), KeyValue(true));
    EXPECT_EQ(stores->standard()->get("from an exit handler"), KeyValue(true));
}

TEST_F(PlistKeyValueStoresTest, AtExitWarningsGoToStandardErrorNotToTheApplicationsHandler) {
    EXPECT_EQ(runChild(root_, "late-handler"), 0) << childErrors(root_);
    EXPECT_THAT(childErrors(root_), ::testing::HasSubstr("WARNING platform/KeyValueStore - Preferences file"));
}

TEST_F(PlistKeyValueStoresTest, AForkedChildNeverWritesItsParentsStoresAndEndsWhateverTheyDid) {
    ASSERT_EQ(runChild(root_, "fork-pending"), 0) << childErrors(root_);
    EXPECT_EQ(reopen()->standard()->get("answer"), KeyValue(std::string("the parent's new value")));

    testsupport::TemporaryFolder folder{"orvane-plist-child"};
    EXPECT_EQ(runChild(folder.path(), "fork-mid-write"), 0) << "the child hung in exit: " << childErrors(folder.path());
}

// Before, a child hung in set() or synchronize() when a thread of its parent
// held the store's lock at the fork (19 of 20).
TEST_F(PlistKeyValueStoresTest, ChildrenForkedWhileAThreadWritesReturnFromEveryCallAndWriteOnlyWhatTheyAsk) {
    if (!testsupport::kForkWhileThreadsAllocate) GTEST_SKIP() << testsupport::kSanitizedForkSkip;
    ASSERT_EQ(runChild(root_, "fork-while-writing"), 0) << "children that did not end\n" << childErrors(root_);
    // Who renamed which file: the parent wrote both; the children wrote the
    // first, whose change they never asked to write, never.
    std::ifstream in(root_ / kRenamesFile);
    std::set<std::string> writersOfFirst;
    std::size_t renames = 0;
    for (std::string pid, file; in >> pid >> file; ++renames) {
        if (file == "first.plist") writersOfFirst.insert(pid);
    }
    EXPECT_GT(renames, 0u);
    EXPECT_EQ(writersOfFirst.size(), 1u) << "a child wrote its copy of its parent's store";
}

} // namespace

} // namespace ORVANE_UNITY_ID
