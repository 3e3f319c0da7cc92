#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// A list of contents in order, each beside its uniq id as read when it joined
// the list, so that looking a content up by uniq id reads no id again. A
// content's uniq id is its identity: it does not change while listed.
// Null entries are never listed.
//
// Not thread-safe: the owner's queue guards it.
class ContentList {
public:
    using Contents = std::vector<std::shared_ptr<PlaceInformation>>;

    ContentList() = default;
    // `contents` in order, without null entries.
    explicit ContentList(Contents contents) { assign(std::move(contents)); }

    const Contents& contents() const { return contents_; }
    bool empty() const { return contents_.empty(); }
    std::size_t size() const { return contents_.size(); }
    Contents::const_iterator begin() const { return contents_.begin(); }
    Contents::const_iterator end() const { return contents_.end(); }

    bool holds(const std::string& uniqId) const {
        for (const auto& id : ids_) {
            if (id == uniqId) return true;
        }
        return false;
    }

    void assign(Contents contents) {
        std::erase_if(contents, [](const auto& entry) { return !entry; });
        ids_.clear();
        ids_.reserve(contents.size());
        for (const auto& entry : contents) ids_.push_back(entry->getUniqId());
        contents_ = std::move(contents);
    }

    // Appends `content` (a null one is not listed).
    void add(std::shared_ptr<PlaceInformation> content) {
        if (!content) return;
        std::string uniqId = content->getUniqId();
        add(std::move(content), std::move(uniqId));
    }
    // The same, with the uniq id the caller read of it.
    void add(std::shared_ptr<PlaceInformation> content, std::string uniqId) {
        if (!content) return;
        ids_.push_back(std::move(uniqId));
        contents_.push_back(std::move(content));
    }

    // Removes every entry of `uniqId`.
    void remove(const std::string& uniqId) {
        eraseIf([&](const auto&, const std::string& id) { return id == uniqId; });
    }

    void clear() {
        contents_.clear();
        ids_.clear();
    }

    // Removes the entries for which `drop(content, uniqId)` answers true,
    // keeping the others in order.
    template <typename Drop>
    void eraseIf(Drop drop) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < contents_.size(); ++i) {
            if (drop(contents_[i], ids_[i])) continue;
            if (kept != i) {
                contents_[kept] = std::move(contents_[i]);
                ids_[kept] = std::move(ids_[i]);
            }
            ++kept;
        }
        contents_.resize(kept);
        ids_.resize(kept);
    }

private:
    Contents contents_;
    std::vector<std::string> ids_; // ids_[i] is contents_[i]'s uniq id
};

} // namespace orvane
