/*
 * Keeps contents_ and entries_ side by side, one Entry per slot, while each uniq id's slots form a
 * chain running backwards from its last one through each Entry's previous position. add pushes
 * onto that chain, remove walks it and leaves gaps, and closeGaps compacts both vectors at once
 * and rebuilds every chain in order.
 */
#include "OrvaneActions/notification/ContentList.hpp"

namespace orvane {

void ContentList::assign(Contents contents) {
    clear();
    contents_.reserve(contents.size());
    entries_.reserve(contents.size());
    index_.reserve(contents.size());
    for (auto& entry : contents) add(std::move(entry));
}

void ContentList::add(std::shared_ptr<PlaceInformation> content, std::string uniqId) {
    if (!content) return;
    // A new uniq id gets count 0 and last kNone; for an existing one its node is reused, so adding
    // "a" at position 0 and again at position 2 gives entry 2 a previous of 0.
    Key& key = *index_.try_emplace(std::move(uniqId)).first;
    entries_.push_back({&key, key.second.last});
    contents_.push_back(std::move(content));
    key.second.last = contents_.size() - 1;
    ++key.second.count;
}

std::size_t ContentList::remove(const std::string& uniqId) {
    const auto found = index_.find(uniqId);
    if (found == index_.end()) return 0;
    const std::size_t removed = found->second.count;
    // Follows the chain from the last entry backwards until kNone, turning each of the uniq id's
    // entries into a gap.
    for (std::size_t at = found->second.last; at != kNone;) {
        const std::size_t previous = entries_[at].previous;
        leaveGap(at);
        at = previous;
    }
    index_.erase(found);
    // Each closing moves the whole list once, after at least as many
    // removals as entries left.
    if (gaps_ > size()) closeGaps();
    return removed;
}

ContentList& ContentList::operator=(ContentList&& other) {
    if (this == &other) return *this;
    // The index's nodes move with it: the entries' pointers stay valid.
    contents_ = std::move(other.contents_);
    entries_ = std::move(other.entries_);
    index_ = std::move(other.index_);
    gaps_ = other.gaps_;
    // The index's nodes now belong to this list, so clearing `other` only resets its emptied
    // containers and its gap count, leaving it empty.
    other.clear();
    return *this;
}

void ContentList::clear() {
    contents_.clear();
    entries_.clear();
    index_.clear();
    gaps_ = 0;
}

void ContentList::closeGaps() const {
    if (gaps_ == 0) return;
    for (const auto& entry : entries_) {
        // Every chain is reset first so that the pass below relinks it from scratch in the new
        // positions.
        if (entry.key != nullptr) entry.key->second.last = kNone;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < contents_.size(); ++i) {
        Key* key = entries_[i].key;
        if (key == nullptr) continue;
        // For example, "a" at 0, a gap at 1 and "a" at 2 become "a" at 0 with previous kNone and
        // "a" at 1 with previous 0.
        entries_[kept] = {key, key->second.last};
        key->second.last = kept;
        if (kept != i) contents_[kept] = std::move(contents_[i]);
        ++kept;
    }
    contents_.resize(kept);
    entries_.resize(kept);
    gaps_ = 0;
}

} // namespace orvane
