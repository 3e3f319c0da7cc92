#include "platform/linux/PlistKeyValueStores.hpp"

#include "platform/linux/ThreadedTaskRunner.hpp"

#include <cstdio>

namespace platform::linuxos {
namespace {

// Longest file name most Linux file systems accept.
constexpr std::size_t maxFileNameLength = 255;

bool keptAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

void writeToStandardError(const std::string& message) {
    std::fprintf(stderr, "WARNING platform/linux/PlistKeyValueStores - %s\n", message.c_str());
}

} // namespace

PlistKeyValueStores::PlistKeyValueStores(std::shared_ptr<Files> files, std::filesystem::path folder, StoreWarning warn,
                                         std::shared_ptr<TaskRunner> writer)
    : files_(std::move(files)),
      folder_(std::move(folder)),
      warn_(warn ? std::move(warn) : StoreWarning(writeToStandardError)),
      writer_(writer ? std::move(writer) : std::make_shared<ThreadedTaskRunner>("platform.preferences")) {}

PlistKeyValueStores::~PlistKeyValueStores() {
    // No lock: nothing may use this object while it is destroyed. A store
    // with no file has nothing to write; in a child made by fork(), a store
    // of the parent's is never written.
    try {
        if (standard_ && !standard_->inherited()) (void)standard_->synchronize();
        for (auto& [name, store] : suites_) {
            if (!store->file().empty() && !store->inherited()) (void)store->synchronize();
        }
    } catch (...) { // out of memory, or a warning callback that threw: the stores write at exit
    }
}

std::string PlistKeyValueStores::suiteFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return {};
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string fileName = "suite.";
    for (unsigned char c : name) {
        if (keptAsIs(c)) {
            fileName += static_cast<char>(c);
        } else {
            fileName += '%';
            fileName += hex[c >> 4];
            fileName += hex[c & 0x0F];
        }
    }
    fileName += ".plist";
    if (fileName.size() > maxFileNameLength) return {};
    return fileName;
}

std::shared_ptr<KeyValueStore> PlistKeyValueStores::standard() {
    {
        std::lock_guard lock(mutex_);
        if (standard_) return standard_;
    }
    // Opened with no lock held: opening may wait for the file's store being
    // destroyed on another thread. Two threads opening at once get the same
    // store (one per file).
    auto opened = PlistKeyValueStore::open(files_, folder_ / "standard.plist", warn_, writer_);
    std::lock_guard lock(mutex_);
    if (!standard_) standard_ = std::move(opened);
    return standard_;
}

std::shared_ptr<KeyValueStore> PlistKeyValueStores::suite(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = suites_.find(name); it != suites_.end()) return it->second;
    }
    const std::string fileName = suiteFileName(name);
    // Opened with no lock held, as the standard store is. A refused name
    // gives a store of its own at each opening: the first one kept wins.
    auto opened = PlistKeyValueStore::open(files_, fileName.empty() ? std::filesystem::path() : folder_ / fileName,
                                           warn_, writer_);
    std::shared_ptr<PlistKeyValueStore> store;
    bool kept = false;
    {
        std::lock_guard lock(mutex_);
        auto [it, inserted] = suites_.try_emplace(name, opened);
        store = it->second;
        kept = inserted;
    }
    // Outside the lock: the handler may call back.
    if (kept && fileName.empty()) {
        warn_("Suite name \"" + name + "\" cannot name a preferences file; the suite is kept in memory only");
    }
    return store;
}

} // namespace platform::linuxos
