/*
 * Tests DataHolderUserDefaults, a typed key-value holder that writes through to a platform
 * KeyValueStore: the standard store by default, a named suite, or a store passed in. Each getter
 * reads only its own kind and answers a default or none otherwise. Codable values travel as JSON
 * text through nlohmann::json, and failures are logged or answered as none rather than thrown.
 * Most tests run on a simulated World; the last reloads values from property-list files.
 */
#include "OrvaneCommon/DataHolderUserDefaults.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/linux/PlistKeyValueStores.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::DataHolderUserDefaults;
using orvane::LogLevel;
using platform::Bytes;
using StringList = std::vector<std::string>;

// A type whose encoding and decoding fail with exceptions of their own.
struct Unencodable {};
// Both conversions throw, with different exception types, so the tests can see encoding failures
// logged and decoding failures answered as none.
void to_json(nlohmann::json&, const Unencodable&) {
    throw std::runtime_error("no encoding");
}
void from_json(const nlohmann::json&, Unencodable&) {
    throw std::out_of_range("no decoding");
}

// Puts one value of every kind.
void putEveryKind(orvane::DataHolder& holder) {
    // The lowest 64-bit integer, a string with escaped non-ASCII bytes and an array holding an
    // empty string check that values come back exactly and none are dropped.
    holder.putBoolean("bool", true);
    holder.putInt("int", std::numeric_limits<std::int64_t>::min());
    holder.putDouble("double", 13.0);
    holder.putString("string", "caf\xC3\xA9");
    holder.putStringArray("array", {"a", "", "b"});
    holder.saveCodableObject("codable", StringList{"place-1", "place-2"});
}

// Mirrors putEveryKind, so it also checks values read back through a new holder after a reload.
void expectEveryKind(const orvane::DataHolder& holder) {
    EXPECT_TRUE(holder.getBoolean("bool"));
    EXPECT_EQ(holder.getInt("int"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(holder.getDouble("double"), 13.0);
    EXPECT_EQ(holder.getString("string"), std::optional<std::string>("caf\xC3\xA9"));
    EXPECT_EQ(holder.getStringArray("array"), std::optional<StringList>({"a", "", "b"}));
    EXPECT_EQ(holder.loadCodableObject<StringList>("codable"), std::optional<StringList>({"place-1", "place-2"}));
}

TEST(DataHolderUserDefaultsTest, MissingKeysAndValuesOfAnotherTypeAnswerTheDefault) {
    platform::sim::World world;
    DataHolderUserDefaults holder;
    auto check = [&](const std::string& key) {
        // SCOPED_TRACE names the key in any failure from the shared checks.
        SCOPED_TRACE(key);
        EXPECT_FALSE(holder.getBoolean(key));
        EXPECT_EQ(holder.getInt(key), 0);
        EXPECT_EQ(holder.getDouble(key), 0.0);
        EXPECT_FALSE(holder.getStringArray(key).has_value());
        EXPECT_FALSE(holder.getData(key).has_value());
    };
    check("missing");
    EXPECT_FALSE(holder.contains("missing"));
    EXPECT_FALSE(holder.getString("missing").has_value());
    EXPECT_FALSE(holder.loadCodableJson("missing").has_value());

    // Each kind is read only by its own getter.
    holder.putInt("one", 1);
    EXPECT_FALSE(holder.getBoolean("one"));
    EXPECT_EQ(holder.getDouble("one"), 0.0);
    holder.putBoolean("yes", true);
    EXPECT_EQ(holder.getInt("yes"), 0);
    holder.putDouble("half", 0.5);
    EXPECT_EQ(holder.getInt("half"), 0);
    holder.putString("text", "1");
    EXPECT_EQ(holder.getInt("text"), 0);
    EXPECT_FALSE(holder.getStringArray("text").has_value());
    holder.putStringArray("list", {"x"});
    EXPECT_FALSE(holder.getString("list").has_value());
    // Codable JSON is read from stored text only, so an array or an int answers none, yet contains
    // still reports the key whatever its kind.
    EXPECT_FALSE(holder.loadCodableJson("list").has_value());
    EXPECT_FALSE(holder.loadCodableJson("one").has_value());
    EXPECT_TRUE(holder.contains("one"));
}

TEST(DataHolderUserDefaultsTest, TypedValuesDataAndContainsOnTheSimulatedStore) {
    platform::sim::World world;
    DataHolderUserDefaults holder;
    putEveryKind(holder);
    expectEveryKind(holder);
    // The bytes include 0 and 255 to show that data keeps zero and high bytes.
    holder.putData("data", Bytes{0, 1, 255});
    EXPECT_EQ(holder.getData("data"), std::optional<Bytes>(Bytes{0, 1, 255}));

    // The holder writes through to the platform's standard store.
    auto store = world.keyValueStores().standardStore();
    // The put reached the standard store itself, and remove deletes it there too.
    EXPECT_EQ(store->get("bool"), platform::KeyValue(true));
    holder.remove("bool");
    EXPECT_FALSE(holder.contains("bool"));
    EXPECT_FALSE(store->get("bool").has_value());
    holder.putBoolean("bool", false);
    EXPECT_TRUE(holder.contains("bool")) << "a stored false is still stored";
}

TEST(DataHolderUserDefaultsTest, CodableValuesAnswerNoneWhenTheTextDoesNotDecode) {
    platform::sim::World world;
    DataHolderUserDefaults holder("LiveEventGenerator");
    holder.saveCodableObject("com.tandrel.keyLiveEventHistory", StringList{"a", "b"});
    EXPECT_EQ(holder.loadCodableObject<StringList>("com.tandrel.keyLiveEventHistory"),
              std::optional<StringList>({"a", "b"}));
    // An empty list decodes to an empty list, not to none.
    holder.saveCodableObject("empty", StringList{});
    EXPECT_EQ(holder.loadCodableObject<StringList>("empty"), std::optional<StringList>(StringList{}));

    holder.putString("broken", "[\"a\",");
    EXPECT_FALSE(holder.loadCodableJson("broken").has_value());
    // Text that is valid JSON but of the wrong shape parses as JSON yet fails as an object: 42 is
    // no string list, and one number in the array fails the whole list.
    holder.putString("number", "42");
    EXPECT_EQ(holder.loadCodableJson("number"), std::optional<nlohmann::json>(42));
    EXPECT_FALSE(holder.loadCodableObject<StringList>("number").has_value());
    holder.putString("mixed", "[\"a\", 1]");
    EXPECT_FALSE(holder.loadCodableObject<StringList>("mixed").has_value());

    // A value that has no JSON text leaves what was stored before.
    testsupport::ScopedLogCapture capture;
    // The \xFF byte is not valid UTF-8, so no JSON text exists; one error is logged and the
    // earlier value stays.
    holder.saveCodableObject("com.tandrel.keyLiveEventHistory", StringList{"not utf-8 \xFF"});
    EXPECT_EQ(capture->count(LogLevel::error), 1u);
    EXPECT_EQ(holder.loadCodableObject<StringList>("com.tandrel.keyLiveEventHistory"),
              std::optional<StringList>({"a", "b"}));

    // Nor does one whose own encoder throws; a decoder that throws answers none.
    holder.saveCodableObject("com.tandrel.keyLiveEventHistory", Unencodable{});
    // The encoder's runtime_error was caught and logged as a second error, and the old list still
    // reads back.
    EXPECT_EQ(capture->count(LogLevel::error), 2u);
    EXPECT_EQ(holder.loadCodableObject<StringList>("com.tandrel.keyLiveEventHistory"),
              std::optional<StringList>({"a", "b"}));
    // Decoding with the throwing type answers none instead of passing the out_of_range on.
    EXPECT_FALSE(holder.loadCodableObject<Unencodable>("com.tandrel.keyLiveEventHistory").has_value());
}

TEST(DataHolderUserDefaultsTest, SuitesAreSeparateAndClearEmptiesOnlyItsStore) {
    platform::sim::World world;
    DataHolderUserDefaults standard;
    DataHolderUserDefaults suite("LiveEventGenerator");
    // Holders built with the same suite name share its store, so sameSuite sees 2 while the
    // standard store keeps 1.
    DataHolderUserDefaults sameSuite("LiveEventGenerator");
    standard.putInt("k", 1);
    suite.putInt("k", 2);
    EXPECT_EQ(sameSuite.getInt("k"), 2);
    EXPECT_EQ(standard.getInt("k"), 1);

    // clear() removes every key of the suite, also those put through the store.
    world.keyValueStores().suiteStore("LiveEventGenerator")->set("other", std::string("x"));
    suite.clear();
    EXPECT_TRUE(world.keyValueStores().suiteStore("LiveEventGenerator")->keys().empty());
    EXPECT_EQ(standard.getInt("k"), 1);
}

TEST(DataHolderUserDefaultsTest, ApplySynchronizesAndWarnsOnceWhenTheStoreCannotBeWritten) {
    platform::sim::World world;
    auto store = world.keyValueStores().suiteStore("s");
    DataHolderUserDefaults holder(store);
    testsupport::ScopedLogCapture capture;
    holder.putBoolean("k", true);
    // apply calls synchronize on the store once per call.
    holder.apply();
    EXPECT_EQ(store->synchronizeCount(), 1u);
    EXPECT_EQ(capture->count(LogLevel::warning), 0u);

    // A failing synchronize gives one warning attributed to apply(), and the value stays readable.
    store->setFailsToSynchronize(true);
    holder.apply();
    auto warnings = capture->entries();
    ASSERT_EQ(capture->count(LogLevel::warning), 1u);
    EXPECT_EQ(warnings.back().file, "common/OrvaneCommon/DataHolderUserDefaults");
    EXPECT_EQ(warnings.back().function, "apply()");
    EXPECT_TRUE(holder.getBoolean("k")) << "the value stays readable";
}

TEST(DataHolderUserDefaultsTest, ANullStoreGivesAHolderInMemoryWithOneError) {
    platform::sim::World world;
    testsupport::ScopedLogCapture capture;
    // A null store logs one error when constructed and falls back to memory; put, get, apply and
    // clear still work.
    DataHolderUserDefaults holder(std::shared_ptr<platform::KeyValueStore>{});
    EXPECT_EQ(capture->count(LogLevel::error), 1u);
    holder.putInt("k", 7);
    EXPECT_EQ(holder.getInt("k"), 7);
    holder.apply();
    holder.clear();
    EXPECT_FALSE(holder.contains("k"));
}

TEST(DataHolderUserDefaultsTest, EveryKindSurvivesAReloadFromThePropertyListFile) {
    platform::sim::World world;
    const auto folder = world.files().root() / "Preferences";
    const auto writer = world.services()->runners->createSerialRunner("platform.preferences");
    {
        // Each block builds fresh stores over the same folder and writer, so the next block sees
        // only what reached the property-list file.
        platform::linuxos::PlistKeyValueStores stores(world.services()->files, folder, {}, writer);
        DataHolderUserDefaults holder(stores.suite("LiveEventGenerator"));
        putEveryKind(holder);
        holder.apply();
    }
    {
        platform::linuxos::PlistKeyValueStores stores(world.services()->files, folder, {}, writer);
        DataHolderUserDefaults holder(stores.suite("LiveEventGenerator"));
        expectEveryKind(holder);
        EXPECT_EQ(holder.getInt("bool"), 0) << "a Boolean comes back as a Boolean";
        holder.clear();
        holder.apply();
    }
    platform::linuxos::PlistKeyValueStores stores(world.services()->files, folder, {}, writer);
    DataHolderUserDefaults holder(stores.suite("LiveEventGenerator"));
    // Clearing and applying left the file with no keys, so a third load finds nothing, codable
    // values included.
    EXPECT_TRUE(holder.store()->keys().empty());
    EXPECT_FALSE(holder.contains("bool"));
    EXPECT_FALSE(holder.loadCodableObject<StringList>("codable").has_value());
}

} // namespace

} // namespace ORVANE_UNITY_ID
