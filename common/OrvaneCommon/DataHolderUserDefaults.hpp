#pragma once

#include "OrvaneCommon/DataHolder.hpp"
#include "platform/KeyValueStore.hpp"

#include <memory>
#include <optional>
#include <string>

namespace orvane {

// A data holder over one platform key-value store: the standard store, a
// named suite, or a store given by the caller.
//
// Typed getters answer the default (false, 0, 0.0, none) when the key is
// missing and also when it holds a value of another type: a Boolean is never
// read as an integer nor an integer as a Boolean. Codable objects are kept as
// their JSON text. put/remove/clear change the store at once; apply() writes
// it to stable storage.
//
// Thread-safe: every operation may be called from any thread (the store is).
class DataHolderUserDefaults final : public DataHolder {
public:
    // Over the standard store of the installed platform.
    DataHolderUserDefaults();
    // Over the suite `suiteName` of the installed platform.
    explicit DataHolderUserDefaults(const std::string& suiteName);
    // Over `store`. A null store, like a platform without key-value stores,
    // gives a holder kept in memory only (one error is logged).
    explicit DataHolderUserDefaults(std::shared_ptr<platform::KeyValueStore> store);

    bool contains(const std::string& key) const override;
    void remove(const std::string& key) override;

    void putBoolean(const std::string& key, bool value) override;
    bool getBoolean(const std::string& key) const override;
    void putInt(const std::string& key, std::int64_t value) override;
    std::int64_t getInt(const std::string& key) const override;
    void putDouble(const std::string& key, double value) override;
    double getDouble(const std::string& key) const override;
    void putString(const std::string& key, const std::string& value) override;
    std::optional<std::string> getString(const std::string& key) const override;
    void putStringArray(const std::string& key, const std::vector<std::string>& value) override;
    std::optional<std::vector<std::string>> getStringArray(const std::string& key) const override;
    // Raw bytes.
    void putData(const std::string& key, const platform::Bytes& value);
    std::optional<platform::Bytes> getData(const std::string& key) const;

    // Stores the JSON text of `value`. A value that cannot be written as JSON
    // text (a string that is not UTF-8) is not stored and an error is logged;
    // what was stored before stays.
    void saveCodableJson(const std::string& key, const nlohmann::json& value) override;
    // None when nothing is stored, when the value is not a text, or when the
    // text does not parse as JSON.
    std::optional<nlohmann::json> loadCodableJson(const std::string& key) const override;

    // The store's synchronize(); a failure is logged as a warning.
    bool apply() override;
    // Removes every key of the store (not only those this holder wrote).
    void clear() override;

    const std::shared_ptr<platform::KeyValueStore>& store() const { return store_; }

private:
    template <typename T>
    std::optional<T> getTyped(const std::string& key) const;

    const std::shared_ptr<platform::KeyValueStore> store_;
};

} // namespace orvane
