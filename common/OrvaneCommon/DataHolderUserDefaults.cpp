/*
 * Implements a data holder over one platform key-value store, with every read and write passed
 * straight to store_. Each constructor finds its store through usable(): the installed platform's
 * standard store, a named suite, or one the caller gives. Any null found on the way leaves the
 * holder on a new memory store. Typed reads go through getTyped, whose empty answer the Boolean,
 * integer and double getters turn into false, 0 and 0.0. JSON values are kept as their text and
 * parsed back without exceptions.
 */
#include "OrvaneCommon/DataHolderUserDefaults.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Platform.hpp"
#include "platform/MemoryKeyValueStores.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "common/OrvaneCommon/DataHolderUserDefaults";

// Answers `store` when it is not null. Otherwise it logs one error tagged with the calling
// constructor and line, and answers a fresh memory store. So store_ is never null and no method
// needs to check it.
std::shared_ptr<platform::KeyValueStore> usable(std::shared_ptr<platform::KeyValueStore> store, const char* function,
                                                int line) {
    if (store) return store;
    GlobalLogger::shared().error(
        [] { return LogItems{"DataHolderUserDefaults - no key-value store: values are kept in memory only"}; },
        kLogSource, function, line);
    return std::make_shared<platform::MemoryKeyValueStore>();
}

std::shared_ptr<platform::KeyValueStores> installedStores() {
    auto services = platform::services();
    // A missing platform, or one without key-value stores, gives null here, and the helpers below
    // pass that null on to usable().
    return services ? services->keyValueStores : nullptr;
}

std::shared_ptr<platform::KeyValueStore> standardStore() {
    auto stores = installedStores();
    return stores ? stores->standard() : nullptr;
}

std::shared_ptr<platform::KeyValueStore> suiteStore(const std::string& name) {
    auto stores = installedStores();
    return stores ? stores->suite(name) : nullptr;
}

} // namespace

DataHolderUserDefaults::DataHolderUserDefaults() : store_(usable(standardStore(), "init()", __LINE__)) {}

DataHolderUserDefaults::DataHolderUserDefaults(const std::string& suiteName)
    : store_(usable(suiteStore(suiteName), "init(suiteName:)", __LINE__)) {}

DataHolderUserDefaults::DataHolderUserDefaults(std::shared_ptr<platform::KeyValueStore> store)
    : store_(usable(std::move(store), "init(userDefaults:)", __LINE__)) {}

template <typename T>
std::optional<T> DataHolderUserDefaults::getTyped(const std::string& key) const {
    // `auto` makes a local copy of the stored optional variant, so the alternative found below can
    // be moved out of it.
    auto value = store_->get(key);
    if (!value) return std::nullopt;
    // get_if answers null for any other alternative. For example, after putInt(key, 1),
    // getTyped<bool>(key) is none and getBoolean(key) answers false.
    if (auto* typed = std::get_if<T>(&*value)) return std::move(*typed);
    return std::nullopt;
}

bool DataHolderUserDefaults::contains(const std::string& key) const {
    // Counts a key of any type, so contains can be true while every typed getter answers its
    // default.
    return store_->get(key).has_value();
}

void DataHolderUserDefaults::remove(const std::string& key) {
    store_->remove(key);
}

void DataHolderUserDefaults::putBoolean(const std::string& key, bool value) {
    store_->set(key, value);
}

bool DataHolderUserDefaults::getBoolean(const std::string& key) const {
    return getTyped<bool>(key).value_or(false);
}

void DataHolderUserDefaults::putInt(const std::string& key, std::int64_t value) {
    store_->set(key, value);
}

std::int64_t DataHolderUserDefaults::getInt(const std::string& key) const {
    return getTyped<std::int64_t>(key).value_or(0);
}

void DataHolderUserDefaults::putDouble(const std::string& key, double value) {
    store_->set(key, value);
}

double DataHolderUserDefaults::getDouble(const std::string& key) const {
    return getTyped<double>(key).value_or(0.0);
}

void DataHolderUserDefaults::putString(const std::string& key, const std::string& value) {
    store_->set(key, value);
}

std::optional<std::string> DataHolderUserDefaults::getString(const std::string& key) const {
    return getTyped<std::string>(key);
}

void DataHolderUserDefaults::putStringArray(const std::string& key, const std::vector<std::string>& value) {
    store_->set(key, value);
}

std::optional<std::vector<std::string>> DataHolderUserDefaults::getStringArray(const std::string& key) const {
    return getTyped<std::vector<std::string>>(key);
}

void DataHolderUserDefaults::putData(const std::string& key, const platform::Bytes& value) {
    store_->set(key, value);
}

std::optional<platform::Bytes> DataHolderUserDefaults::getData(const std::string& key) const {
    return getTyped<platform::Bytes>(key);
}

void DataHolderUserDefaults::saveCodableJson(const std::string& key, const nlohmann::json& value) {
    std::string text;
    try {
        text = value.dump();
    } catch (const nlohmann::json::exception& e) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"DataHolderUserDefaults - cannot encode the value of ", key, ": ", e.what()};
            },
            kLogSource, "saveCodableObject(key:value:)", __LINE__);
        return;
    }
    // Reached only when dump() succeeded; a failed encoding returns above, so the value stored
    // before under `key` stays.
    store_->set(key, std::move(text));
}

std::optional<nlohmann::json> DataHolderUserDefaults::loadCodableJson(const std::string& key) const {
    auto text = getTyped<std::string>(key);
    if (!text) return std::nullopt;
    auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

bool DataHolderUserDefaults::apply() {
    // Answers the store's own result; only a false result is logged.
    if (store_->synchronize()) return true;
    GlobalLogger::shared().warning(
        [] { return LogItems{"DataHolderUserDefaults - the key-value store could not be written"}; }, kLogSource,
        "apply()", __LINE__);
    return false;
}

void DataHolderUserDefaults::clear() {
    store_->removeAll();
}

} // namespace orvane
