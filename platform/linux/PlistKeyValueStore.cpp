#include "platform/linux/PlistKeyValueStore.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/FileRead.hpp"
#include "platform/PropertyListCodec.hpp"
#include "platform/linux/LinuxLifetime.hpp"

#include <chrono>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::linuxos {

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

std::shared_ptr<PlistKeyValueStore> PlistKeyValueStore::open(std::shared_ptr<Files> files, std::filesystem::path file,
                                                             StoreWarning warn, std::shared_ptr<TaskRunner> writer) {
    const std::filesystem::path key = file.empty() ? std::filesystem::path() : absoluteKey(file);
    auto store = LinuxLifetime::openStore(key, [&] {
        return std::make_shared<PlistKeyValueStore>(Passkey(), std::move(files), std::move(file), std::move(warn),
                                                    std::move(writer));
    });
    // The stores kept by LinuxLifetime are of this one kind.
    return std::static_pointer_cast<PlistKeyValueStore>(std::move(store));
}

PlistKeyValueStore::PlistKeyValueStore(Passkey, std::shared_ptr<Files> files, std::filesystem::path file,
                                       StoreWarning warn, std::shared_ptr<TaskRunner> writer)
    : files_(std::move(files)),
      file_(std::move(file)),
      warn_(warn ? std::move(warn) : StoreWarning(warnOnStandardError)),
      writer_(file_.empty() ? nullptr : std::move(writer)) {}

PlistKeyValueStore::~PlistKeyValueStore() {
    Warnings warnings;
    // A child's copy of its parent's store is never written by the child.
    const bool write = !file_.empty() && !inherited();
    bool written = true;
    if (write) {
        LinuxLifetime::storeClosing(*this);
        written = writeQuietly(warnings);
    }
    // Gone from the live stores before the handler hears of it: the handler
    // may open the file again, or end the process, and nothing waits for
    // this store any more.
    LinuxLifetime::storeClosed(*this, written);
    emitQuietly(warnings);
}

std::shared_ptr<PlistKeyValueStore> PlistKeyValueStore::fromFileContent(std::string_view content, StoreWarning warn) {
    auto store = open(nullptr, std::filesystem::path(), std::move(warn));
    Warnings warnings;
    {
        std::lock_guard lock(store->mutex_);
        store->loaded_ = true;
        store->loadContent(content, warnings);
    }
    store->emit(warnings);
    return store;
}

void PlistKeyValueStore::emit(const Warnings& warnings) const {
    for (const auto& warning : warnings) deliverWarning(warn_, warning);
}

void PlistKeyValueStore::emitQuietly(const Warnings& warnings) const noexcept {
    try {
        emit(warnings);
    } catch (...) { // a handler that threw: nothing escapes the writer, a destructor or the end step
    }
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
    bool changedNow = false;
    std::shared_ptr<TaskRunner> writeOn;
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
                writeOn = changed();
                changedNow = true;
            }
        }
    }
    emit(warnings);
    if (changedNow) afterChange(std::move(writeOn));
    return stored;
}

void PlistKeyValueStore::remove(const std::string& key) {
    Warnings warnings;
    bool changedNow = false;
    std::shared_ptr<TaskRunner> writeOn;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded(warnings);
        if (values_.erase(key) + foreign_.erase(key) > 0) {
            writeOn = changed();
            changedNow = true;
        }
    }
    emit(warnings);
    if (changedNow) afterChange(std::move(writeOn));
}

void PlistKeyValueStore::removeAll() {
    Warnings warnings;
    std::shared_ptr<TaskRunner> writeOn;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded(warnings);
        values_.clear();
        foreign_.clear();
        writeOn = changed();
    }
    emit(warnings);
    afterChange(std::move(writeOn));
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

std::shared_ptr<TaskRunner> PlistKeyValueStore::changed() {
    ++changes_;
    return claimDelayedWrite();
}

std::shared_ptr<TaskRunner> PlistKeyValueStore::claimDelayedWrite() {
    // Only the process that made the store writes it by itself: a child of
    // fork() has no writer thread, and its values are its parent's of the
    // fork's time. A store not owned by a shared_ptr cannot be held weakly.
    if (writeScheduled_ || !writer_ || inherited() || weak_from_this().expired()) return nullptr;
    writeScheduled_ = true;
    return writer_;
}

void PlistKeyValueStore::postDelayedWrite(TaskRunner& writer) {
    writer.post(kWriteDelaySeconds, [self = weak_from_this()] {
        if (auto store = self.lock()) {
            {
                std::lock_guard lock(store->mutex_);
                store->writeScheduled_ = false;
            }
            (void)store->writeAndWarn();
        }
    });
}

void PlistKeyValueStore::afterChange(std::shared_ptr<TaskRunner> writeOn) {
    if (writeOn) postDelayedWrite(*writeOn);
    // Once the process exits, nothing writes the store later by itself.
    if (!file_.empty() && LinuxLifetime::exiting() && !inherited()) (void)writeAndWarn();
}

std::shared_ptr<TaskRunner> PlistKeyValueStore::useWriter(std::shared_ptr<TaskRunner> writer) {
    if (file_.empty()) return nullptr;
    std::shared_ptr<TaskRunner> previous;
    std::shared_ptr<TaskRunner> writeOn;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(writer_, std::move(writer));
        // What the old writer had scheduled may never run now: the new one
        // writes what is pending.
        writeScheduled_ = false;
        if (changes_ != written_) writeOn = claimDelayedWrite();
    }
    if (writeOn) postDelayedWrite(*writeOn);
    return previous;
}

bool PlistKeyValueStore::flush(LinuxLifetime::Clock::time_point deadline) noexcept {
    // A store with no file and changes (a refused suite name) cannot keep
    // them: that is not written either.
    if (inherited()) return true;
    return writeAndWarn(deadline);
}

void PlistKeyValueStore::onInherited() {
    // A write of a parent's thread may have held it: that thread is not
    // here, and its write never ends here. The values are whole (mutex_ was
    // held across the fork); the write lock starts anew, free.
    ::new (static_cast<void*>(&writeMutex_)) std::mutex();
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
    // A file the store would refuse to read back would lose every value in
    // it at the next start: the old one stays.
    if (encoded->size() > kMaxFileSize) {
        warnings.push_back("Preferences file " + fileName() + " is not written: it would be " +
                           std::to_string(encoded->size()) + " bytes, larger than " + std::to_string(kMaxFileSize) +
                           " bytes, the most the store reads; the file keeps its old content, and the changes are "
                           "kept in memory only");
        return false;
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

bool PlistKeyValueStore::writeQuietly(Warnings& warnings, LinuxLifetime::Clock::time_point deadline) noexcept {
    try {
        std::unique_lock lock(writeMutex_, std::defer_lock);
        if (deadline == LinuxLifetime::Clock::time_point::max()) {
            lock.lock();
        } else {
            // Only an end step or the exit meets a write under way: a short
            // poll keeps the wait bounded.
            while (!lock.try_lock()) {
                if (LinuxLifetime::Clock::now() >= deadline) {
                    warnings.push_back("Preferences file " + fileName() +
                                       ": a write under way on another thread did not end in time; the changes "
                                       "made since are not written");
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return writePending(warnings);
    } catch (...) { // out of memory: the changes stay pending
        return false;
    }
}

bool PlistKeyValueStore::writeAndWarn(LinuxLifetime::Clock::time_point deadline) noexcept {
    Warnings warnings;
    const bool written = writeQuietly(warnings, deadline);
    emitQuietly(warnings);
    return written;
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
