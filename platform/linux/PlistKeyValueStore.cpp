#include "platform/linux/PlistKeyValueStore.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/FileRead.hpp"
#include "platform/NoDestructor.hpp"
#include "platform/PropertyListCodec.hpp"
#include "platform/linux/LinuxLifetime.hpp"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <unistd.h>

namespace platform::linuxos {

struct PlistKeyValueStore::LiveStores {
    struct Entry {
        PlistKeyValueStore* store;
        // Being destroyed: its last write is under way.
        bool closing = false;
    };

    std::mutex mutex;
    // Notified when a store leaves.
    std::condition_variable left;
    // Guarded by mutex.
    std::map<std::filesystem::path, Entry> stores;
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

// `file` made absolute and normal, as live stores are known by it.
std::filesystem::path absoluteKey(const std::filesystem::path& file) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).lexically_normal();
}

// Hands `warning` to `handler`; once the process exits, to standard error
// instead: the application's handler may be destroyed by then.
void deliverWarning(const StoreWarning& handler, const std::string& warning) {
    if (LinuxLifetime::exiting()) {
        warnOnStandardError(warning);
    } else {
        handler(warning);
    }
}

} // namespace

PlistKeyValueStore::LiveStores& PlistKeyValueStore::liveStores() {
    // Never destroyed, so that no order of static destruction can take it
    // away from the exit hook.
    static NoDestructor<LiveStores> live;
    static const bool forkSafe = [] {
        // A child made by fork() finds the lock free, whatever a thread of
        // its parent was doing with it.
        ::pthread_atfork([] { live->mutex.lock(); }, [] { live->mutex.unlock(); }, [] { live->mutex.unlock(); });
        return true;
    }();
    (void)forkSafe;
    return *live;
}

std::shared_ptr<PlistKeyValueStore> PlistKeyValueStore::open(std::shared_ptr<Files> files, std::filesystem::path file,
                                                             StoreWarning warn, std::shared_ptr<TaskRunner> writer) {
    if (file.empty()) {
        return std::make_shared<PlistKeyValueStore>(Passkey(), std::move(files), std::move(file),
                                                    std::filesystem::path(), std::move(warn), nullptr);
    }
    // Written at exit through the hook, even when no thread of the backends
    // registered it.
    LinuxLifetime::ensureExitHook();
    std::filesystem::path key = absoluteKey(file);
    const int process = static_cast<int>(::getpid());
    LiveStores& live = liveStores();
    std::unique_lock lock(live.mutex);
    for (auto it = live.stores.find(key); it != live.stores.end(); it = live.stores.find(key)) {
        // A copy of a parent's store, in a child made by fork(): this process
        // opens its own.
        if (it->second.store->process_ != process) break;
        if (!it->second.closing) {
            if (auto store = it->second.store->weak_from_this().lock()) return store;
        }
        // Being destroyed: its last write comes first.
        live.left.wait(lock);
    }
    auto store = std::make_shared<PlistKeyValueStore>(Passkey(), std::move(files), std::move(file), std::move(key),
                                                      std::move(warn), std::move(writer));
    live.stores.insert_or_assign(store->key_, LiveStores::Entry{store.get()});
    return store;
}

void PlistKeyValueStore::writeLiveStores() {
    const int process = static_cast<int>(::getpid());
    LiveStores& live = liveStores();
    std::vector<std::shared_ptr<PlistKeyValueStore>> stores;
    {
        std::lock_guard lock(live.mutex);
        for (const auto& [key, entry] : live.stores) {
            if (entry.closing || entry.store->process_ != process) continue;
            if (auto store = entry.store->weak_from_this().lock()) stores.push_back(std::move(store));
        }
    }
    for (const auto& store : stores) store->writeAndWarnQuietly();
}

void PlistKeyValueStore::writeLiveStoresAtExit() {
    const int process = static_cast<int>(::getpid());
    LiveStores& live = liveStores();
    std::vector<std::pair<StoreWarning, std::string>> warnings;
    {
        std::unique_lock lock(live.mutex);
        // Held while the stores are written: a store whose destruction begins
        // meanwhile waits here, whole, before its own last write.
        Warnings written;
        for (const auto& [key, entry] : live.stores) {
            if (entry.closing || entry.store->process_ != process) continue;
            entry.store->writeQuietly(written);
            for (auto& warning : written) warnings.emplace_back(entry.store->warn_, std::move(warning));
            written.clear();
        }
        // Stores being destroyed on other threads end their last write
        // before the process ends.
        live.left.wait(lock, [&] {
            return std::none_of(live.stores.begin(), live.stores.end(), [&](const auto& item) {
                return item.second.closing && item.second.store->process_ == process;
            });
        });
    }
    for (const auto& [handler, warning] : warnings) deliverWarning(handler, warning);
}

PlistKeyValueStore::PlistKeyValueStore(Passkey, std::shared_ptr<Files> files, std::filesystem::path file,
                                       std::filesystem::path key, StoreWarning warn, std::shared_ptr<TaskRunner> writer)
    : files_(std::move(files)),
      file_(std::move(file)),
      key_(std::move(key)),
      warn_(warn ? std::move(warn) : StoreWarning(warnOnStandardError)),
      writer_(file_.empty() ? nullptr : std::move(writer)),
      process_(static_cast<int>(::getpid())) {}

PlistKeyValueStore::~PlistKeyValueStore() {
    if (file_.empty()) return;
    LiveStores& live = liveStores();
    auto mine = [&](std::map<std::filesystem::path, LiveStores::Entry>::iterator it) {
        return it != live.stores.end() && it->second.store == this;
    };
    if (inOwnProcess()) {
        {
            std::lock_guard lock(live.mutex);
            if (auto it = live.stores.find(key_); mine(it)) it->second.closing = true;
        }
        writeAndWarnQuietly();
    }
    {
        std::lock_guard lock(live.mutex);
        if (auto it = live.stores.find(key_); mine(it)) live.stores.erase(it);
    }
    live.left.notify_all();
}

std::shared_ptr<PlistKeyValueStore> PlistKeyValueStore::fromFileContent(std::string_view content, StoreWarning warn) {
    auto store = std::make_shared<PlistKeyValueStore>(Passkey(), nullptr, std::filesystem::path(),
                                                      std::filesystem::path(), std::move(warn), nullptr);
    Warnings warnings;
    {
        std::lock_guard lock(store->mutex_);
        store->loaded_ = true;
        store->loadContent(content, warnings);
    }
    store->emit(warnings);
    return store;
}

bool PlistKeyValueStore::inOwnProcess() const {
    return process_ == static_cast<int>(::getpid());
}

void PlistKeyValueStore::emit(const Warnings& warnings) const {
    for (const auto& warning : warnings) deliverWarning(warn_, warning);
}

std::string PlistKeyValueStore::fileName() const {
    return file_.empty() ? "content" : file_.string();
}

void PlistKeyValueStore::loadIfNeeded(Warnings& warnings) const {
    if (loaded_) return;
    loaded_ = true;
    if (file_.empty()) return;
    const FileRead read = readRegularFile(file_, kMaxFileSize);
    switch (read.outcome) {
    case FileRead::Outcome::missing: return;
    case FileRead::Outcome::refused:
        warnings.push_back("Preferences file " + fileName() + " " + read.reason + "; the store starts empty");
        return;
    case FileRead::Outcome::read: loadContent(read.content, warnings); return;
    }
}

void PlistKeyValueStore::loadContent(std::string_view content, Warnings& warnings) const {
    auto unreadable = [&](const char* why) {
        values_.clear();
        foreign_.clear();
        warnings.push_back("Preferences file " + fileName() + " " + why + "; the store starts empty");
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
        warnings.push_back("Preferences file " + fileName() + ": left out " + list +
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
    Warnings warnings;
    std::optional<KeyValue> value;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded(warnings);
        if (auto it = values_.find(key); it != values_.end()) value = it->second;
    }
    emit(warnings);
    return value;
}

bool PlistKeyValueStore::set(const std::string& key, KeyValue value) {
    Warnings warnings;
    bool stored = true;
    {
        std::lock_guard lock(mutex_);
        if (auto refusal = refusalOf(key, value); !refusal.empty()) {
            warnings.push_back("Preferences " + fileName() + ": " + refusal);
            stored = false;
        } else {
            loadIfNeeded(warnings);
            // An unchanged value leaves the file as it is.
            if (auto it = values_.find(key); it == values_.end() || it->second != value) {
                foreign_.erase(key);
                values_.insert_or_assign(key, std::move(value));
                changed();
            }
        }
    }
    emit(warnings);
    return stored;
}

void PlistKeyValueStore::remove(const std::string& key) {
    Warnings warnings;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded(warnings);
        if (values_.erase(key) + foreign_.erase(key) > 0) changed();
    }
    emit(warnings);
}

void PlistKeyValueStore::removeAll() {
    Warnings warnings;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded(warnings);
        values_.clear();
        foreign_.clear();
        changed();
    }
    emit(warnings);
}

std::vector<std::string> PlistKeyValueStore::keys() const {
    Warnings warnings;
    std::vector<std::string> keys;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded(warnings);
        keys.reserve(values_.size() + foreign_.size());
        for (const auto& entry : values_) keys.push_back(entry.first);
        for (const auto& entry : foreign_) keys.push_back(entry.first);
    }
    emit(warnings);
    return keys;
}

void PlistKeyValueStore::changed() {
    ++changes_;
    // Only the process that made the store writes it by itself: a child of
    // fork() has no writer thread, and its values are its parent's of the
    // fork's time.
    if (writeScheduled_ || !writer_ || !inOwnProcess()) return;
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
            store->writeAndWarnQuietly();
        }
    });
}

bool PlistKeyValueStore::writePending(Warnings& warnings) {
    std::optional<std::string> encoded;
    std::uint64_t changes = 0;
    {
        std::lock_guard lock(mutex_);
        if (changes_ == written_) return true;
        if (file_.empty()) {
            warnings.push_back("Preferences of a refused suite name are kept in memory only and cannot be written");
            return false;
        }
        encoded = PropertyListCodec::encodeBinary(toFileRoot(values_, foreign_));
        if (!encoded) { // every entry was checked when it came in: not expected
            warnings.push_back("Preferences file " + fileName() + " cannot be encoded");
            return false;
        }
        changes = changes_;
    }
    const auto status = writeFileAtomically(*files_, file_, encoded->data(), encoded->size());
    std::lock_guard lock(mutex_);
    if (!status.ok()) {
        warnings.push_back("Preferences file " + fileName() + " " + status.message());
        return false;
    }
    written_ = changes;
    return true;
}

void PlistKeyValueStore::writeQuietly(Warnings& warnings) noexcept {
    try {
        std::lock_guard lock(writeMutex_);
        (void)writePending(warnings);
    } catch (...) { // out of memory: the changes stay pending
    }
}

void PlistKeyValueStore::writeAndWarnQuietly() noexcept {
    Warnings warnings;
    writeQuietly(warnings);
    try {
        emit(warnings);
    } catch (...) { // a handler that threw: nothing escapes the writer, a destructor or the shutdown
    }
}

bool PlistKeyValueStore::synchronize() {
    Warnings warnings;
    bool written = false;
    {
        std::lock_guard lock(writeMutex_);
        written = writePending(warnings);
    }
    emit(warnings);
    return written;
}

} // namespace platform::linuxos
