#include "platform/linux/PlistKeyValueStore.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/PropertyListCodec.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace platform::linuxos {
namespace {

// The value of `node` when it is a kind the store holds.
std::optional<KeyValue> toKeyValue(const PropertyList& node) {
    struct Visitor {
        std::optional<KeyValue> operator()(bool v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(std::int64_t v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(double v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(const std::string& v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(const Bytes& v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(const PropertyList::Date&) const { return std::nullopt; }
        std::optional<KeyValue> operator()(const PropertyList::Array& v) const {
            std::vector<std::string> value;
            for (const auto& item : v) {
                auto* text = std::get_if<std::string>(&item.value);
                if (!text) return std::nullopt;
                value.push_back(*text);
            }
            return KeyValue(std::move(value));
        }
        std::optional<KeyValue> operator()(const PropertyList::Dictionary&) const { return std::nullopt; }
    };
    return std::visit(Visitor{}, node.value);
}

PropertyList toPropertyList(const KeyValue& value) {
    return std::visit(
        [](const auto& v) -> PropertyList {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::vector<std::string>>) {
                return PropertyList::Array(v.begin(), v.end());
            } else {
                return v;
            }
        },
        value);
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
    PropertyList::Dictionary root;
    for (const auto& [key, value] : values) {
        if (holdsNul(key) || holdsNul(value)) cut.push_back(key.c_str());
        root.emplace_back(key, toPropertyList(value));
    }
    return PropertyListCodec::encodeBinary(root);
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

    auto root = PropertyListCodec::decode(data);
    if (!root) return unreadable("is not a property list");
    auto* dictionary = std::get_if<PropertyList::Dictionary>(&root->value);
    if (!dictionary) return unreadable("does not hold a dictionary");
    for (const auto& [key, node] : *dictionary) {
        if (auto value = toKeyValue(node)) values_.insert_or_assign(key, std::move(*value));
    }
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
