#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane {

// A list of contents in order, each beside its uniq id as read when it joined
// the list, so that looking a content up by uniq id reads no id again. A
// content's uniq id is its identity: it does not change while listed. The
// same uniq id may be listed more than once (a list read from a file keeps
// what the file holds). Null entries are never listed.
//
// A lookup, an addition and a removal by uniq id take constant time whatever
// the length: an index from uniq id to its entries sits beside the list, and
// a removal leaves a gap that is closed later, the whole list at once, when
// the list is read in order or when gaps outnumber entries. Closing the gaps
// keeps the order and changes no entry, so it may happen in a const call.
// A reference to contents() holds until the list next changes.
//
// Not thread-safe: the owner's queue guards it. Not copyable (its entries
// point into its index); movable.
class ContentList {
public:
    using Contents = std::vector<std::shared_ptr<PlaceInformation>>;

    ContentList() = default;
    // `contents` in order, without null entries.
    explicit ContentList(Contents contents) { assign(std::move(contents)); }
    ContentList(const ContentList&) = delete;
    ContentList& operator=(const ContentList&) = delete;
    // A moved-from list is empty.
    ContentList(ContentList&& other) { *this = std::move(other); }
    ContentList& operator=(ContentList&& other);
    ~ContentList() = default;

    // The entries in order.
    const Contents& contents() const {
        closeGaps();
        return contents_;
    }
    bool empty() const { return size() == 0; }
    std::size_t size() const { return contents_.size() - gaps_; }
    Contents::const_iterator begin() const { return contents().begin(); }
    Contents::const_iterator end() const { return contents().end(); }

    bool holds(const std::string& uniqId) const { return index_.find(uniqId) != index_.end(); }

    void assign(Contents contents);

    // Appends `content` (a null one is not listed).
    void add(std::shared_ptr<PlaceInformation> content) {
        if (!content) return;
        std::string uniqId = content->getUniqId();
        add(std::move(content), std::move(uniqId));
    }
    // The same, with the uniq id the caller read of it.
    void add(std::shared_ptr<PlaceInformation> content, std::string uniqId);

    // Removes every entry of `uniqId`; answers how many went.
    std::size_t remove(const std::string& uniqId);

    void clear();

    // Removes the entries for which `drop(content, uniqId)` answers true,
    // keeping the others in order. `drop` must not change the list.
    template <typename Drop>
    void eraseIf(Drop drop) {
        for (std::size_t i = 0; i < contents_.size(); ++i) {
            Key* key = entries_[i].key;
            if (key == nullptr || !drop(std::as_const(contents_[i]), std::as_const(key->first))) continue;
            if (--key->second.count == 0) index_.erase(index_.find(key->first));
            leaveGap(i);
        }
        closeGaps();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A uniq id's entries: how many, and where the last one is; each entry
    // names the one before it.
    struct Entries {
        std::size_t count = 0;
        std::size_t last = kNone;
    };
    using Index = std::unordered_map<std::string, Entries>;
    using Key = Index::value_type;
    struct Entry {
        Key* key;             // null: a gap
        std::size_t previous; // the position of the uniq id's entry before, or kNone
    };

    void leaveGap(std::size_t position) const {
        contents_[position].reset();
        entries_[position].key = nullptr;
        ++gaps_;
    }
    // Moves the entries over the gaps, in order, and relinks each uniq id's
    // entries.
    void closeGaps() const;

    // Gaps are null in contents_; entries_[i] is contents_[i]'s. An index
    // node does not move while listed, so entries may point at it.
    mutable Contents contents_;
    mutable std::vector<Entry> entries_;
    mutable Index index_;
    mutable std::size_t gaps_ = 0;
};

} // namespace orvane
