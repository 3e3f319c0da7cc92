#include "platform/linux/PlistKeyValueStore.hpp"

#include "platform/AtomicFile.hpp"

#include <plist/plist.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace platform::linuxos {
namespace {

// Owns a plist node tree.
struct PlistDeleter {
    void operator()(void* node) const {
        if (node) plist_free(static_cast<plist_t>(node));
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The value of `node` when it is a kind the store holds.
std::optional<KeyValue> toKeyValue(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return KeyValue(value != 0);
    }
    case PLIST_UINT: {
        // Integers are kept as their 64-bit pattern: negative values come back
        // as they were written.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return KeyValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0.0;
        plist_get_real_val(node, &value);
        return KeyValue(value);
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        if (!text) return std::nullopt;
        std::string value(text);
        std::free(text);
        return KeyValue(std::move(value));
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        Bytes value;
        if (bytes) {
            value.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                         reinterpret_cast<const std::uint8_t*>(bytes) + length);
            std::free(bytes);
        }
        return KeyValue(std::move(value));
    }
    case PLIST_ARRAY: {
        std::vector<std::string> value;
        const std::uint32_t size = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < size; ++i) {
            plist_t item = plist_array_get_item(node, i);
            if (!item || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
            char* text = nullptr;
            plist_get_string_val(item, &text);
            value.emplace_back(text ? text : "");
            std::free(text);
        }
        return KeyValue(std::move(value));
    }
    default:
        return std::nullopt;
    }
}

plist_t toPlist(const KeyValue& value) {
    struct Visitor {
        plist_t operator()(bool v) const { return plist_new_bool(v ? 1 : 0); }
        plist_t operator()(std::int64_t v) const { return plist_new_uint(static_cast<std::uint64_t>(v)); }
        plist_t operator()(double v) const { return plist_new_real(v); }
        plist_t operator()(const std::string& v) const { return plist_new_string(v.c_str()); }
        plist_t operator()(const Bytes& v) const {
            return plist_new_data(reinterpret_cast<const char*>(v.data()), v.size());
        }
        plist_t operator()(const std::vector<std::string>& v) const {
            plist_t array = plist_new_array();
            for (const auto& text : v) plist_array_append_item(array, plist_new_string(text.c_str()));
            return array;
        }
    };
    return std::visit(Visitor{}, value);
}

bool holdsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

bool holdsNul(const KeyValue& value) {
    if (auto* text = std::get_if<std::string>(&value)) return holdsNul(*text);
    if (auto* texts = std::get_if<std::vector<std::string>>(&value)) {
        for (const auto& text : *texts) {
            if (holdsNul(text)) return true;
        }
    }
    return false;
}

// The binary property list of `values`, or none. `cut` receives the keys
// whose key or text was cut at a NUL character (property-list texts end there).
std::optional<std::string> encode(const std::map<std::string, KeyValue>& values, std::vector<std::string>& cut) {
    PlistPtr root(plist_new_dict());
    if (!root) return std::nullopt;
    for (const auto& [key, value] : values) {
        if (holdsNul(key) || holdsNul(value)) cut.push_back(key.c_str());
        plist_dict_set_item(root.get(), key.c_str(), toPlist(value));
    }
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    if (!bytes) return std::nullopt;
    std::string encoded(bytes, length);
    plist_to_bin_free(bytes);
    return encoded;
}

} // namespace

PlistKeyValueStore::PlistKeyValueStore(std::shared_ptr<Files> files, std::filesystem::path file, StoreWarning warn)
    : files_(std::move(files)), file_(std::move(file)), warn_(std::move(warn)) {}

void PlistKeyValueStore::loadIfNeeded() const {
    if (loaded_) return;
    loaded_ = true;
    if (file_.empty()) return;

    auto unreadable = [&](const std::string& why) {
        values_.clear();
        if (warn_) warn_("Preferences file " + file_.string() + " " + why + "; the store starts empty");
    };

    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) {
        if (ec) unreadable("cannot be read: " + ec.message());
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    if (!in) return unreadable("cannot be opened");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return unreadable("cannot be read");
    if (data.empty()) return unreadable("is empty");
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) return unreadable("is too large");

    plist_t parsed = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &parsed);
    PlistPtr root(parsed);
    if (!root) return unreadable("is not a property list");
    if (plist_get_node_type(root.get()) != PLIST_DICT) return unreadable("does not hold a dictionary");

    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root.get(), &iter);
    if (!iter) return;
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(root.get(), iter, &key, &node);
        if (!node) {
            std::free(key);
            break;
        }
        if (key) {
            if (auto value = toKeyValue(node)) values_.insert_or_assign(key, std::move(*value));
            std::free(key);
        }
    }
    std::free(iter);
}

std::optional<KeyValue> PlistKeyValueStore::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void PlistKeyValueStore::set(const std::string& key, KeyValue value) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_.insert_or_assign(key, std::move(value));
    dirty_ = true;
}

void PlistKeyValueStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (values_.erase(key) > 0) dirty_ = true;
}

void PlistKeyValueStore::removeAll() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_.clear();
    dirty_ = true;
}

std::vector<std::string> PlistKeyValueStore::keys() const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

bool PlistKeyValueStore::synchronize() {
    std::lock_guard lock(mutex_);
    if (!dirty_) return true;
    if (file_.empty()) {
        if (warn_) warn_("Preferences of a refused suite name are kept in memory only and cannot be written");
        return false;
    }
    std::vector<std::string> cut;
    auto encoded = encode(values_, cut);
    if (!cut.empty() && warn_) {
        warn_("Preferences file " + file_.string() + ": the texts of \"" + cut.front() + "\" and " +
              std::to_string(cut.size() - 1) + " other key(s) are cut at a NUL character");
    }
    if (!encoded) {
        if (warn_) warn_("Preferences file " + file_.string() + " cannot be encoded");
        return false;
    }
    if (auto status = writeFileAtomically(*files_, file_, encoded->data(), encoded->size()); !status.ok()) {
        if (warn_) warn_("Preferences file " + file_.string() + " " + status.message());
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace platform::linuxos
