// The property-list store over the simulated files, its delayed writes on
// virtual time: a fault at any step of a write, or a power cut at any point
// of it, leaves the old file or the new one, and the next write leaves no
// temporary file behind.
#include "platform/linux/PlistKeyValueStores.hpp"
#include "platform/sim/Scheduler.hpp"
#include "platform/sim/SimFiles.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::FileStep;
using platform::KeyValue;
using platform::linuxos::PlistKeyValueStore;
using platform::linuxos::PlistKeyValueStores;
using platform::sim::SimFiles;

constexpr double kDelay = PlistKeyValueStore::kWriteDelaySeconds;

class PlistKeyValueStoreFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temporary_.path();
        ASSERT_FALSE(root_.empty());
        folder_ = root_ / "Preferences";
        files_ = std::make_shared<SimFiles>(root_);
    }
    void TearDown() override { files_.reset(); }

    // A new stores object, as a restarted process makes it.
    std::unique_ptr<PlistKeyValueStores> reopen() {
        return std::make_unique<PlistKeyValueStores>(
            files_, folder_, [this](const std::string& m) { warnings_.push_back(m); },
            scheduler_.createSerialRunner("platform.preferences"));
    }

    // The files written so far (each write renames one temporary file).
    std::size_t writes() const { return files_->stepCount(FileStep::rename); }

    // The value of "k" that a restarted process reads from the file (a store
    // opened in this process would be the live one), checking that the file
    // was whole (a torn file would read as empty, with a warning).
    std::optional<KeyValue> storedValue() {
        const fs::path file = folder_ / "standard.plist";
        if (!fs::exists(file)) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> warnings;
        auto value = PlistKeyValueStore::fromFileContent(content, [&](const std::string& m) {
                         warnings.push_back(m);
                     })->get("k");
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        return value;
    }

    std::vector<std::string> namesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        return names;
    }

    testsupport::TemporaryFolder temporary_{"orvane-plist-faults"};
    fs::path root_;
    fs::path folder_;
    std::shared_ptr<SimFiles> files_;
    std::vector<std::string> warnings_;
    platform::sim::Scheduler scheduler_{std::make_shared<platform::sim::VirtualClock>()};
};

const KeyValue kOld = std::string("old");
const KeyValue kNew = std::string("new");

TEST_F(PlistKeyValueStoreFaultTest, AFaultAtAnyStepKeepsTheOldFileAndTheChangePendingUntilTheNextWrite) {
    struct Case {
        FileStep step;
        const KeyValue& stored; // what a restarted process reads after the fault
    };
    const Case cases[] =
        {
            {FileStep::createFolder, kOld}, {FileStep::create, kOld}, {FileStep::write, kOld},
            {FileStep::sync, kOld},         {FileStep::close, kOld},  {FileStep::rename, kOld},
            {FileStep::syncFolder, kNew}, // in place, not yet durable
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::describe(c.step));
        auto stores = reopen();
        auto store = stores->standard();
        store->set("k", kOld);
        ASSERT_TRUE(store->synchronize());

        store->set("k", kNew);
        files_->failNth(c.step);
        warnings_.clear();
        EXPECT_FALSE(store->synchronize());
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find(platform::describe(c.step)), std::string::npos) << warnings_[0];
        EXPECT_EQ(storedValue(), c.stored);

        EXPECT_TRUE(store->synchronize()) << "the change stayed pending";
        EXPECT_EQ(storedValue(), kNew);
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"standard.plist"});
    }
}

TEST_F(PlistKeyValueStoreFaultTest, APowerCutAtAnyPointLeavesTheOldFileOrTheNewOneNeverATornOne) {
    struct Case {
        const char* label;
        std::optional<FileStep> cutBefore; // none: right after a whole write
        const KeyValue& stored;
    };
    const Case cases[] = {
        {"before write", FileStep::write, kOld},
        {"before sync", FileStep::sync, kOld},
        {"before close", FileStep::close, kOld},
        {"before rename", FileStep::rename, kOld},
        {"before the folder sync", FileStep::syncFolder, kOld}, // the rename is undone
        {"after the write", std::nullopt, kNew},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            auto stores = reopen();
            auto store = stores->standard();
            store->set("k", kOld);
            ASSERT_TRUE(store->synchronize());
            store->set("k", kNew);
            if (c.cutBefore) {
                files_->cutPowerBefore(*c.cutBefore);
                EXPECT_FALSE(store->synchronize());
            } else {
                ASSERT_TRUE(store->synchronize());
                files_->cutPower();
            }
        } // the process dies with the power
        files_->powerOn();
        EXPECT_EQ(storedValue(), c.stored);

        auto stores = reopen();
        stores->standard()->set("other", std::string(c.label)); // a change: the next write sweeps
        ASSERT_TRUE(stores->standard()->synchronize());
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"standard.plist"}) << "no temporary file stays behind";
        EXPECT_EQ(stores->standard()->get("k"), c.stored);
    }
}

// A write that would fail shows whether one is attempted.
TEST_F(PlistKeyValueStoreFaultTest, TheFileIsWrittenOnceForManyChangesAndNeverForNone) {
    auto store = reopen()->standard();
    store->set("k", kOld);
    store->set("k", kNew);
    store->set("other", true);
    ASSERT_TRUE(store->synchronize());
    EXPECT_EQ(storedValue(), kNew);

    files_->failNth(FileStep::create);
    EXPECT_TRUE(store->set("k", kNew));
    EXPECT_TRUE(store->set("other", true));
    EXPECT_TRUE(store->synchronize()) << "nothing changed: nothing is written";
    store->set("k", kOld);
    EXPECT_FALSE(store->synchronize()) << "a change is written (and here fails)";
    EXPECT_TRUE(store->synchronize());
    EXPECT_EQ(storedValue(), kOld);
}

TEST_F(PlistKeyValueStoreFaultTest, ANewStoreCutOffBeforeItsFolderSyncIsEmptyNotTorn) {
    {
        auto stores = reopen();
        stores->suite("s")->set("k", kNew);
        files_->cutPowerBefore(FileStep::syncFolder);
        EXPECT_FALSE(stores->suite("s")->synchronize());
    }
    files_->powerOn();
    warnings_.clear();
    auto stores = reopen();
    EXPECT_TRUE(stores->suite("s")->keys().empty());
    EXPECT_TRUE(warnings_.empty());
    stores->suite("s")->set("k", kOld);
    ASSERT_TRUE(stores->suite("s")->synchronize());
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{PlistKeyValueStores::suiteFileName("s")});
}

TEST_F(PlistKeyValueStoreFaultTest, ChangesAreWrittenByTheStoreOnceADelayAfterTheFirstOfThem) {
    auto stores = reopen();
    auto store = stores->standard();
    store->set("k", kOld);
    scheduler_.advance(kDelay / 4);
    store->set("k", kNew); // within the delay: the same write
    store->set("gone", true);
    store->remove("gone");
    scheduler_.advance(kDelay / 2);
    EXPECT_EQ(writes(), 0u);
    EXPECT_FALSE(fs::exists(folder_ / "standard.plist"));
    scheduler_.advance(kDelay / 4);
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(storedValue(), kNew);

    // No change, no write; a later change, another write.
    store->set("k", kNew);
    scheduler_.advance(10 * kDelay);
    EXPECT_EQ(writes(), 1u);
    store->set("k", kOld);
    scheduler_.advance(kDelay);
    EXPECT_EQ(writes(), 2u);
    EXPECT_EQ(storedValue(), kOld);

    // synchronize() writes at once, and leaves the delayed write nothing to do.
    store->set("k", kNew);
    EXPECT_TRUE(store->synchronize());
    EXPECT_EQ(writes(), 3u);
    scheduler_.advance(kDelay);
    EXPECT_EQ(writes(), 3u);
    EXPECT_EQ(storedValue(), kNew);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(PlistKeyValueStoreFaultTest, DestroyingTheStoresOrAStoreWritesItsPendingChanges) {
    auto stores = reopen();
    auto held = stores->suite("s"); // as a kit object holds it
    held->set("k", kOld);
    stores->standard()->set("k", kNew);
    stores.reset();
    EXPECT_EQ(storedValue(), kNew);
    EXPECT_EQ(reopen()->suite("s")->get("k"), kOld);

    // The store outlives the stores object: it still writes after the delay,
    // and at its own destruction.
    held->set("k", kNew);
    scheduler_.advance(kDelay);
    EXPECT_EQ(reopen()->suite("s")->get("k"), kNew);
    held->set("k", kOld);
    const auto written = writes();
    held.reset();
    EXPECT_EQ(writes(), written + 1);
    EXPECT_EQ(reopen()->suite("s")->get("k"), kOld);
    scheduler_.advance(kDelay); // the destroyed store's delayed write finds nothing to touch
    EXPECT_EQ(writes(), written + 1);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(PlistKeyValueStoreFaultTest, AFailedDelayedWriteKeepsTheOldFileAndTheChangeUntilTheNextChangeOrShutdown) {
    auto stores = reopen();
    auto store = stores->standard();
    store->set("k", kOld);
    ASSERT_TRUE(store->synchronize());

    store->set("k", kNew);
    files_->failNth(FileStep::rename);
    scheduler_.advance(kDelay);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(storedValue(), kOld) << "the old file, whole";
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"standard.plist"});
    EXPECT_EQ(store->get("k"), kNew);

    // Nothing retries on its own (a full disk is not written every second)...
    const auto attempts = files_->stepCount(FileStep::create);
    scheduler_.advance(60 * kDelay);
    EXPECT_EQ(files_->stepCount(FileStep::create), attempts);
    // ...the next change writes the pending one with it...
    store->set("other", true);
    scheduler_.advance(kDelay);
    EXPECT_EQ(storedValue(), kNew);
    EXPECT_EQ(reopen()->standard()->get("other"), KeyValue(true));

    // ...and so does the shutdown.
    store->set("k", kOld);
    files_->failNth(FileStep::write);
    scheduler_.advance(kDelay);
    EXPECT_EQ(storedValue(), kNew);
    store.reset();
    stores.reset();
    EXPECT_EQ(storedValue(), kOld);
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"standard.plist"});
}

} // namespace

} // namespace ORVANE_UNITY_ID
