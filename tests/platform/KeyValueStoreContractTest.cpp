/*
 * Runs one contract test against every key-value store kind that storeKinds lists, through gtest's
 * value-parameterized suite. Each StoreKind pairs a factory, which takes the fixture's temporary
 * folder and a warning callback, with a flag telling whether a fresh open sees earlier writes. The
 * fixture's open routes every warning into warnings_. The test checks that values that cannot be
 * stored unchanged are refused with exactly one warning and leave the earlier value in place. It
 * also checks that accepted values come back byte for byte after synchronize and, for persistent
 * kinds, after a reopen.
 */
#include "platform/FolderFiles.hpp"
#include "platform/MemoryKeyValueStores.hpp"
#include "platform/linux/PlistKeyValueStore.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::KeyValue;
using platform::KeyValueStore;

// Each store, and how to see what a restarted process would read from it.
struct StoreKind {
    std::string name;
    // The memory kind ignores the folder; each kind hands the StoreWarning to its store, and the
    // test counts the warnings it reports.
    std::function<std::shared_ptr<KeyValueStore>(const std::filesystem::path& folder, platform::StoreWarning)> open;
    // When true the test reopens from the same folder to read back; when false it reads the same
    // instance, because a new memory store is a separate instance.
    bool persistent;
};

// Lets gtest print the parameter by its name in failure messages.
void PrintTo(const StoreKind& kind, std::ostream* out) {
    *out << kind.name;
}

std::vector<StoreKind> storeKinds() {
    return {
        {"memory",
         [](const std::filesystem::path&, platform::StoreWarning warn) {
             return std::make_shared<platform::MemoryKeyValueStore>(std::move(warn));
         },
         false},
        {"plist",
         [](const std::filesystem::path& folder, platform::StoreWarning warn) {
             // The plist store keeps store.plist inside the test folder through a FolderFiles
             // rooted there, so a second open on the same folder reads what the first
             // synchronized.
             return platform::linuxos::PlistKeyValueStore::open(std::make_shared<platform::FolderFiles>(folder),
                                                                folder / "store.plist", std::move(warn));
         },
         true},
    };
}

class KeyValueStoreContractTest : public ::testing::TestWithParam<StoreKind> {
protected:
    std::shared_ptr<KeyValueStore> open() {
        // Each call opens a new store on the same folder, and all of them report into the one
        // warnings_ vector.
        return GetParam().open(folder_.path(), [this](const std::string& m) { warnings_.push_back(m); });
    }

    testsupport::TemporaryFolder folder_{"orvane-store-contract"};
    std::vector<std::string> warnings_;
};

// Before, a Latin-1 "café" came back as "caf" and a text was cut at a NUL,
// after a synchronisation that answered true.
TEST_P(KeyValueStoreContractTest, TextsThatCannotBeStoredUnchangedAreRefusedAndTheOldValueKept) {
    const std::string nul("a\0b", 3);
    // Each case is a label for SCOPED_TRACE and a key/value pair to set; the value cases use key
    // "k", so a refusal must leave "old" there, and the last two cases put the bad bytes in the
    // key instead.
    const std::vector<std::pair<std::string, std::pair<std::string, KeyValue>>> refused = {
        {"Latin-1 text", {"k", std::string("caf\xE9")}},
        {"text holding a NUL", {"k", nul}},
        {"overlong form", {"k", std::string("\xC0\xAF")}},
        {"surrogate", {"k", std::string("\xED\xA0\x80")}},
        {"cut sequence", {"k", std::string("\xE2\x82")}},
        {"list with one bad text", {"k", std::vector<std::string>{"fine", "caf\xE9"}}},
        {"key holding a NUL", {std::string("k\0", 2), std::string("v")}},
        {"Latin-1 key", {"caf\xE9", std::string("v")}},
    };
    auto store = open();
    ASSERT_TRUE(store->set("k", std::string("old")));
    for (const auto& [label, entry] : refused) {
        SCOPED_TRACE(label);
        // Cleared per case so that exactly one warning is expected from each refused set.
        warnings_.clear();
        EXPECT_FALSE(store->set(entry.first, entry.second));
        EXPECT_EQ(warnings_.size(), 1u);
        EXPECT_EQ(store->get("k"), KeyValue(std::string("old")));
    }
    // None of the refused keys may appear, so "k" stays the only key.
    EXPECT_EQ(store->keys(), std::vector<std::string>{"k"});

    // What may be stored is kept byte for byte, data with NULs included.
    const std::vector<std::pair<std::string, KeyValue>> kept = {
        {"caf\xC3\xA9", std::string("\xF0\x9F\x98\x80 \xE2\x82\xAC")},
        {"empty", std::string()},
        {"data", platform::Bytes{0x00, 0xE9, 0x00}},
        {"list", std::vector<std::string>{"", "\xC3\xBC"}},
    };
    for (const auto& [key, value] : kept) EXPECT_TRUE(store->set(key, value)) << key;
    // Cleared here so that any warning from synchronize, the reopen or the reads fails the final
    // check.
    warnings_.clear();
    ASSERT_TRUE(store->synchronize());
    // A persistent kind is read through a second, freshly opened store to show that the data
    // reached the file.
    auto reread = GetParam().persistent ? open() : store;
    EXPECT_EQ(reread->get("k"), KeyValue(std::string("old")));
    for (const auto& [key, value] : kept) EXPECT_EQ(reread->get(key), value) << key;
    EXPECT_TRUE(warnings_.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, KeyValueStoreContractTest, ::testing::ValuesIn(storeKinds()),
                         [](const auto& info) { return info.param.name; });

} // namespace

} // namespace ORVANE_UNITY_ID
