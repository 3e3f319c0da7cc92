#include "platform/linux/PlistKeyValueStore.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/FileRead.hpp"
#include "platform/PropertyListCodec.hpp"

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace platform::linuxos {

struct PlistKeyValueStore::LiveStores {
    std::mutex mutex;
    // Guarded by mutex.
    std::set<PlistKeyValueStore*> stores;
};

namespace {

// The value of `node` when it is a kind KeyValue holds.
std::optional<KeyValue> toKeyValue(const PropertyList& node) {
    struct Visitor {
        std::optional<KeyValue> operator()(bool v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(std::int64_t v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(double v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(const std::string& v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(const Bytes& v) const { return KeyValue(v); }
        std::optional<KeyValue> operator()(const PropertyList::Date&) const { return std::nullopt; }
        std::optional<KeyValue> operator()(const PropertyList::Uid&) const { return std::nullopt; }
        std::optional<KeyValue> operator()(const PropertyList::Array& v) const {
            std::vector<std::string> value;
            value.reserve(v.size());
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

// The whole store as the root of its file, in key order.
PropertyList toFileRoot(const std::map<std::string, KeyValue>& values,
                        const std::map<std::string, PropertyList>& foreign) {
    PropertyList::Dictionary root;
    root.reserve(values.size() + foreign.size());
    auto value = values.begin();
    auto other = foreign.begin();
    while (value != values.end() || other != foreign.end()) {
        if (other == foreign.end() || (value != values.end() && value->first < other->first)) {
            root.emplace_back(value->first, toPropertyList(value->second));
            ++value;
        } else {
            root.emplace_back(other->first, other->second);
            ++other;
        }
    }
    return root;
}

} // namespace

PlistKeyValueStore::LiveStores& PlistKeyValueStore::liveStores() {
    // Never destroyed, so that no order of static destruction can take it
    // away from the exit hook. The hook is registered at the first use, which
    // the first store's construction makes: it then runs before the
    // destruction of every static object built before that store.
    static LiveStores* const live = [] {
        auto* stores = new LiveStores;
        std::atexit(writeLiveStores);
        return stores;
    }();
    return *live;
}

void PlistKeyValueStore::writeLiveStores() {
    LiveStores& live = liveStores();
    // Held throughout: a store being destroyed meanwhile waits here, whole,
    // before it leaves the set.
    std::lock_guard lock(live.mutex);
    for (PlistKeyValueStore* store : live.stores) store->writeQuietly();
}

PlistKeyValueStore::PlistKeyValueStore(std::shared_ptr<Files> files, std::filesystem::path file, StoreWarning warn,
                                       std::shared_ptr<TaskRunner> writer)
    : files_(std::move(files)),
      file_(std::move(file)),
      warn_(warn ? std::move(warn) : StoreWarning(warnOnStandardError)),
      writer_(file_.empty() ? nullptr : std::move(writer)) {
    if (file_.empty()) return;
    LiveStores& live = liveStores();
    std::lock_guard lock(live.mutex);
    live.stores.insert(this);
}

PlistKeyValueStore::~PlistKeyValueStore() {
    if (file_.empty()) return;
    {
        LiveStores& live = liveStores();
        std::lock_guard lock(live.mutex);
        live.stores.erase(this);
    }
    writeQuietly();
}

std::shared_ptr<PlistKeyValueStore> PlistKeyValueStore::fromFileContent(std::string_view content, StoreWarning warn) {
    auto store = std::make_shared<PlistKeyValueStore>(nullptr, std::filesystem::path(), std::move(warn));
    std::lock_guard lock(store->mutex_);
    store->loaded_ = true;
    store->loadContent(content);
    return store;
}

std::string PlistKeyValueStore::fileName() const {
    return file_.empty() ? "content" : file_.string();
}

void PlistKeyValueStore::loadIfNeeded() const {
    if (loaded_) return;
    loaded_ = true;
    if (file_.empty()) return;
    const FileRead read = readRegularFile(file_, kMaxFileSize);
    switch (read.outcome) {
    case FileRead::Outcome::missing: return;
    case FileRead::Outcome::refused:
        warn_("Preferences file " + fileName() + " " + read.reason + "; the store starts empty");
        return;
    case FileRead::Outcome::read: loadContent(read.content); return;
    }
}

void PlistKeyValueStore::loadContent(std::string_view content) const {
    auto unreadable = [&](const char* why) {
        values_.clear();
        foreign_.clear();
        warn_("Preferences file " + fileName() + " " + why + "; the store starts empty");
    };
    if (content.empty()) return unreadable("is empty");
    std::vector<std::string> dropped;
    auto root = PropertyListCodec::decode(content, &dropped);
    if (!root) return unreadable("is not a property list");
    auto* dictionary = std::get_if<PropertyList::Dictionary>(&root->value);
    if (!dictionary) return unreadable("does not hold a dictionary");
    if (!dropped.empty()) {
        std::string list;
        for (std::size_t i = 0; i < dropped.size() && i < 3; ++i) list += (i ? ", \"" : "\"") + dropped[i] + "\"";
        if (dropped.size() > 3) list += " and " + std::to_string(dropped.size() - 3) + " more";
        warn_("Preferences file " + fileName() + ": left out " + list +
              ": a key or text that is not valid UTF-8 or holds a NUL character");
    }
    for (auto& [key, node] : *dictionary) {
        if (auto value = toKeyValue(node)) {
            values_.insert_or_assign(key, std::move(*value));
        } else {
            foreign_.insert_or_assign(key, std::move(node));
        }
    }
}

std::optional<KeyValue> PlistKeyValueStore::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool PlistKeyValueStore::set(const std::string& key, KeyValue value) {
    std::lock_guard lock(mutex_);
    if (auto refusal = refusalOf(key, value); !refusal.empty()) {
        warn_("Preferences " + fileName() + ": " + refusal);
        return false;
    }
    loadIfNeeded();
    // An unchanged value leaves the file as it is.
    if (auto it = values_.find(key); it != values_.end() && it->second == value) return true;
    foreign_.erase(key);
    values_.insert_or_assign(key, std::move(value));
    changed();
    return true;
}

void PlistKeyValueStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (values_.erase(key) + foreign_.erase(key) > 0) changed();
}

void PlistKeyValueStore::removeAll() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_.clear();
    foreign_.clear();
    changed();
}

std::vector<std::string> PlistKeyValueStore::keys() const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    std::vector<std::string> keys;
    keys.reserve(values_.size() + foreign_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    for (const auto& entry : foreign_) keys.push_back(entry.first);
    return keys;
}

void PlistKeyValueStore::changed() {
    ++changes_;
    if (writeScheduled_ || !writer_) return;
    std::weak_ptr<PlistKeyValueStore> self = weak_from_this();
    if (self.expired()) return; // not owned by a shared_ptr: nothing can hold it weakly
    writeScheduled_ = true;
    // The writer runs its tasks without holding its own lock, so posting
    // under ours cannot deadlock.
    writer_->post(kWriteDelaySeconds, [self = std::move(self)] {
        if (auto store = self.lock()) {
            {
                std::lock_guard lock(store->mutex_);
                store->writeScheduled_ = false;
            }
            store->writeQuietly();
        }
    });
}

bool PlistKeyValueStore::writePending() {
    std::optional<std::string> encoded;
    std::uint64_t changes = 0;
    {
        std::lock_guard lock(mutex_);
        if (changes_ == written_) return true;
        if (file_.empty()) {
            warn_("Preferences of a refused suite name are kept in memory only and cannot be written");
            return false;
        }
        encoded = PropertyListCodec::encodeBinary(toFileRoot(values_, foreign_));
        if (!encoded) { // every entry was checked when it came in: not expected
            warn_("Preferences file " + fileName() + " cannot be encoded");
            return false;
        }
        changes = changes_;
    }
    const auto status = writeFileAtomically(*files_, file_, encoded->data(), encoded->size());
    std::lock_guard lock(mutex_);
    if (!status.ok()) {
        warn_("Preferences file " + fileName() + " " + status.message());
        return false;
    }
    written_ = changes;
    return true;
}

void PlistKeyValueStore::writeQuietly() noexcept {
    try {
        std::lock_guard lock(writeMutex_);
        (void)writePending();
    } catch (...) { // out of memory, or a warning callback that threw: the changes stay pending
    }
}

bool PlistKeyValueStore::synchronize() {
    std::lock_guard lock(writeMutex_);
    return writePending();
}

} // namespace platform::linuxos
