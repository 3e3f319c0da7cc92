/*
 * Turns property-list bytes into a PropertyList tree and back. Binary "bplist00" input is parsed
 * here, and every part of it is checked against the input. XML input is first screened, then
 * parsed by libplist, and its node tree is converted. Both readers share the Read outcome: a text
 * the kit cannot store drops only the entry holding it, and its path is noted through Dropped into
 * the caller's list. Any other fault fails the whole decode, and repeated dictionary keys collapse
 * through keepLastOfEachKey. The binary writer numbers every object breadth-first before it
 * writes, while the XML writer builds a libplist tree and lets libplist serialise it.
 */
#include "platform/PropertyListCodec.hpp"

#include "platform/Text.hpp"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace platform {
namespace {

// decode sends input that starts with these eight bytes to BinaryReader and all other input to the
// XML path.
constexpr std::string_view kBinaryMagic = "bplist00";
// The trailer ends every binary list. It holds six unused bytes, the offset width at +6 and the
// reference width at +7. Then come three 8-byte big-endian numbers: the object count at +8, the
// top object at +16 and the offset table's start at +24.
constexpr std::size_t kTrailerSize = 32;

// The paths of the entries left out, built only when one is: a container
// notes an entry it leaves out by its key or index, and each container
// above puts its own key or index in front of what its child noted.
class Dropped {
public:
    // With a null `paths` every member does nothing: mark answers 0, and add and prefix return at
    // once, so a caller that wants no paths builds no strings.
    explicit Dropped(std::vector<std::string>* paths) : paths_(paths) {}

    // A key segment is the key passed through printableText with a limit of 32.
    static std::string key(std::string_view key) { return printableText(key, 32); }
    // An index segment is bracketed, so index 3 gives "[3]".
    static std::string index(std::size_t index) { return "[" + std::to_string(index) + "]"; }

    // The count of paths noted so far. A container takes it before reading a child so that prefix
    // touches only that child's paths.
    std::size_t mark() const { return paths_ ? paths_->size() : 0; }
    void add(std::string segment) {
        if (paths_) paths_->push_back(std::move(segment));
    }
    // Puts the segment `build()` answers in front of the paths noted since
    // `mark`; builds nothing when there are none.
    template <typename Build>
    void prefix(std::size_t mark, Build&& build) {
        if (!paths_ || paths_->size() == mark) return;
        const std::string segment = build();
        for (std::size_t i = mark; i < paths_->size(); ++i) {
            std::string& path = (*paths_)[i];
            // A path noted as "name" under key "user" becomes "user.name". Under index 2, "[0]"
            // becomes "[2][0]" with no dot, while "a" becomes "[2].a".
            path = segment + (!path.empty() && path.front() == '[' ? "" : ".") + path;
        }
    }

private:
    std::vector<std::string>* const paths_;
};

// What reading one node gives: the node, a text the kit cannot hold (the
// entry holding it is left out), or a failure of the whole list.
enum class Read { ok, badText, failed };

// Removes repeated keys, the later entry taking the earlier one's place.
void keepLastOfEachKey(PropertyList::Dictionary& dictionary) {
    // Fewer than two entries cannot repeat a key.
    if (dictionary.size() < 2) return;
    // `order` holds entry indices sorted stably by key, so equal keys sit next to each other in
    // file order.
    std::vector<std::size_t> order(dictionary.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return dictionary[a].first < dictionary[b].first; });
    std::vector<bool> drop(dictionary.size(), false);
    bool any = false;
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Keys a(0), a(2), a(4) sort to order 0,2,4. At i=1, entry 0 takes entry 2's value, 2 is
        // dropped and the swap leaves 0 at order[1]. At i=2, entry 0 takes entry 4's value, so one
        // "a" stays at the first position with the last value.
        if (dictionary[order[i]].first != dictionary[order[i - 1]].first) continue;
        // The entry first in the file takes the later value and is compared
        // with the keys that follow.
        dictionary[order[i - 1]].second = std::move(dictionary[order[i]].second);
        drop[order[i]] = true;
        std::swap(order[i - 1], order[i]);
        any = true;
    }
    // With no repeats the dictionary is left as it was.
    if (!any) return;
    // Compacts in place: survivors keep their relative order and move down over the dropped
    // entries.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < dictionary.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) dictionary[kept] = std::move(dictionary[i]); // never onto itself: that empties it
        ++kept;
    }
    dictionary.resize(kept);
}

// ------------------------------------------------------------ binary reading

// Reads a "bplist00" list: a header, objects, a table of their offsets and a
// trailer. Every offset, count and reference is checked against the bytes.
class BinaryReader {
public:
    // Every readObject spends one node, so a list whose objects are referenced many times yields
    // at most about one node per input byte. Copied text and data spend the byte budget, which
    // bounds memory when many references reach one large object.
    BinaryReader(std::string_view data, std::vector<std::string>* dropped)
        : data_(data),
          dropped_(dropped),
          nodeBudget_(data.size() + 1),
          byteBudget_(8 * static_cast<std::uint64_t>(data.size()) + (1u << 20)) {}

    // The trailer is checked before anything else is read. onPath_ then gets one flag per object.
    // A root that is bad text also gives no list, because only Read::ok is accepted.
    std::optional<PropertyList> read() {
        if (!readTrailer()) return std::nullopt;
        onPath_.assign(objectCount_, 0);
        PropertyList root;
        if (readObject(topObject_, 0, root) != Read::ok) return std::nullopt;
        return root;
    }

private:
    // Callers first make sure the bytes are in range. For example, bytes 01 02 read with width 2
    // give 0x0102 = 258.
    std::uint64_t bigEndian(std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<std::uint8_t>(data_[at + i]);
        return value;
    }

    static bool isWidth(std::uint64_t width) { return width == 1 || width == 2 || width == 4 || width == 8; }

    bool readTrailer() {
        // The input must hold at least the magic and a full trailer, and it must start with the
        // magic.
        if (data_.size() < kBinaryMagic.size() + kTrailerSize || data_.substr(0, kBinaryMagic.size()) != kBinaryMagic) {
            return false;
        }
        const std::size_t trailer = data_.size() - kTrailerSize;
        offsetWidth_ = static_cast<std::uint8_t>(data_[trailer + 6]);
        refWidth_ = static_cast<std::uint8_t>(data_[trailer + 7]);
        objectCount_ = bigEndian(trailer + 8, 8);
        topObject_ = bigEndian(trailer + 16, 8);
        const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
        // Only the widths 1, 2, 4 and 8 are accepted, since these are the widths bigEndian is
        // asked to read.
        if (!isWidth(offsetWidth_) || !isWidth(refWidth_)) return false;
        // At least one object is needed, and the top object must be one of them.
        if (objectCount_ == 0 || topObject_ >= objectCount_) return false;
        // The offset table must start after the header and no later than the trailer.
        if (tableOffset < kBinaryMagic.size() || tableOffset > trailer) return false;
        // Division keeps the check from overflowing. With 100 bytes between the table and the
        // trailer and a width of 2, at most 50 objects fit.
        if (objectCount_ > (trailer - tableOffset) / offsetWidth_) return false;
        // Every object index must fit in a reference. With refWidth 1, indices run 0..255, so at
        // most 256 objects are allowed.
        if (refWidth_ < 8 && objectCount_ - 1 > (std::uint64_t{1} << (8 * refWidth_)) - 1) return false;
        // Objects must lie before the trailer. offsetOf and has use objectsEnd_ as their limit.
        tableOffset_ = static_cast<std::size_t>(tableOffset);
        objectsEnd_ = trailer;
        return true;
    }

    // The offset of object `index`, or none when it lies outside the objects.
    std::optional<std::size_t> offsetOf(std::uint64_t index) const {
        // Callers pass only indices below objectCount_, so the table read stays inside the bytes
        // checked in readTrailer.
        const std::uint64_t offset =
            bigEndian(tableOffset_ + static_cast<std::size_t>(index) * offsetWidth_, offsetWidth_);
        // An offset after the header and before the trailer makes the marker byte at `offset`
        // readable.
        if (offset < kBinaryMagic.size() || offset >= objectsEnd_) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }

    // The check compares the length with the bytes left, not `at + length`, so a huge length
    // cannot wrap around.
    bool has(std::size_t at, std::uint64_t length) const { return at <= objectsEnd_ && length <= objectsEnd_ - at; }

    // The count of a collection, text or data whose marker's low half is
    // `info`, starting after the marker at `at`; `at` moves past it.
    bool readCount(std::size_t& at, std::uint8_t info, std::uint64_t& count) const {
        // A low half below 15 is the count itself: marker 0x53 is a 3-byte text.
        if (info != 0xF) {
            count = info;
            return true;
        }
        // With 0xF an integer object follows. Its marker 0x1n gives a width of 1 << n, so 0x11
        // means a 2-byte count. A width of 16 bytes is refused.
        if (!has(at, 1)) return false;
        const auto marker = static_cast<std::uint8_t>(data_[at]);
        const std::size_t width = std::size_t{1} << (marker & 0xF);
        if ((marker & 0xF0) != 0x10 || width > 8 || !has(at + 1, width)) return false;
        count = bigEndian(at + 1, width);
        at += 1 + width;
        return true;
    }

    // Takes `bytes` from the budget, or answers false and leaves the budget as it was when too few
    // are left.
    bool spend(std::uint64_t bytes) {
        if (bytes > byteBudget_) return false;
        byteBudget_ -= bytes;
        return true;
    }

    Read readObject(std::uint64_t index, int depth, PropertyList& out) {
        // The depth limit and node budget bound the work. onPath_ marks the collections being read
        // on the current path, so a reference back to an ancestor fails instead of looping. A
        // shared object that is not on the path is read again as a copy.
        if (depth > PropertyListCodec::kMaxDepth || nodeBudget_ == 0 || onPath_[index]) return Read::failed;
        --nodeBudget_;
        const auto offset = offsetOf(index);
        if (!offset) return Read::failed;
        std::size_t at = *offset;
        const auto marker = static_cast<std::uint8_t>(data_[at++]);
        const std::uint8_t info = marker & 0xF;
        // The high half of the marker names the type, and the low half carries a count or width.
        switch (marker >> 4) {
        case 0x0:
            // 0x08 is false and 0x09 is true.
            if (info == 0x8 || info == 0x9) {
                out.value = info == 0x9;
                return Read::ok;
            }
            return Read::failed; // null and fill have no place in a tree
        case 0x1: return readInteger(at, info, out);
        // Marker 0x22 is a 4-byte float, widened to a double, and 0x23 is an 8-byte double. Other
        // real widths fail.
        case 0x2: {
            if (info == 2 && has(at, 4)) {
                out.value = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(at, 4))));
                return Read::ok;
            }
            if (info == 3 && has(at, 8)) {
                out.value = std::bit_cast<double>(bigEndian(at, 8));
                return Read::ok;
            }
            return Read::failed;
        }
        case 0x3:
            // A date is only 0x33 followed by an 8-byte double counting seconds since 2001.
            if (marker != 0x33 || !has(at, 8)) return Read::failed;
            out.value = PropertyList::Date{std::bit_cast<double>(bigEndian(at, 8))};
            return Read::ok;
        case 0x4: {
            std::uint64_t length = 0;
            // Data is copied out, so its length is charged to the byte budget.
            if (!readCount(at, info, length) || !has(at, length) || !spend(length)) return Read::failed;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(data_.data() + at);
            out.value = Bytes(bytes, bytes + length);
            return Read::ok;
        }
        case 0x5: {
            std::uint64_t length = 0;
            // A text that is not storable answers badText, so only the entry holding it is left
            // out.
            if (!readCount(at, info, length) || !has(at, length) || !spend(length)) return Read::failed;
            const std::string_view text = data_.substr(at, static_cast<std::size_t>(length));
            if (!isStorableText(text)) return Read::badText;
            out.value = std::string(text);
            return Read::ok;
        }
        case 0x6: return readUtf16(at, info, out);
        // The low half is one less than the width: 0x80 is a 1-byte UID and 0x87 an 8-byte one.
        case 0x8: {
            const std::size_t width = std::size_t{info} + 1;
            if (width > 8 || !has(at, width)) return Read::failed;
            out.value = PropertyList::Uid{bigEndian(at, width)};
            return Read::ok;
        }
        case 0xA:
        case 0xD: {
            // The flag is cleared again after reading, so a later sibling may reference the same
            // collection.
            onPath_[index] = 1;
            const Read read = (marker >> 4) == 0xA ? readArray(at, info, depth, out)
                                                   : readDictionary(at, info, depth, out);
            onPath_[index] = 0;
            return read;
        }
        default: return Read::failed; // sets and unknown markers
        }
    }

    Read readInteger(std::size_t at, std::uint8_t info, PropertyList& out) const {
        // Info 0..4 gives widths 1, 2, 4, 8 and 16 bytes.
        if (info > 4) return Read::failed;
        const std::size_t width = std::size_t{1} << info;
        if (!has(at, width)) return Read::failed;
        if (width <= 8) {
            // A width of 1, 2 or 4 reads as unsigned, so 0x10 0xFF is 255. An 8-byte pattern with
            // its top bit set becomes a negative int64.
            out.value = static_cast<std::int64_t>(bigEndian(at, width));
            return Read::ok;
        }
        // Sixteen bytes: read when the value fits 64 bits.
        const std::uint64_t high = bigEndian(at, 8);
        const std::uint64_t low = bigEndian(at + 8, 8);
        const bool negative = (low >> 63) != 0;
        // A high half of zero keeps the low half's pattern. A high half of all ones with a
        // negative low half is a sign-extended negative, so sixteen 0xFF bytes read as -1.
        // Anything else does not fit 64 bits.
        if (high != 0 && !(high == ~std::uint64_t{0} && negative)) return Read::failed;
        out.value = static_cast<std::int64_t>(low);
        return Read::ok;
    }

    Read readUtf16(std::size_t at, std::uint8_t info, PropertyList& out) {
        std::uint64_t units = 0;
        // Capping `units` at objectsEnd_/2 keeps `units * 2` from overflowing. The budget is
        // charged 3 bytes per unit, which is the most UTF-8 one unit can need.
        if (!readCount(at, info, units) || units > objectsEnd_ / 2 || !has(at, units * 2) || !spend(units * 3)) {
            return Read::failed;
        }
        std::string text;
        text.reserve(static_cast<std::size_t>(units));
        for (std::uint64_t i = 0; i < units; ++i) {
            std::uint32_t code = static_cast<std::uint32_t>(bigEndian(at + 2 * i, 2));
            // A zero unit, a lone second half or an unpaired first half makes the text badText.
            // The entry is dropped, and the list survives.
            if (code == 0) return Read::badText;
            if (code >= 0xDC00 && code <= 0xDFFF) return Read::badText; // a second half first
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (i + 1 == units) return Read::badText;
                const auto second = static_cast<std::uint32_t>(bigEndian(at + 2 * (i + 1), 2));
                if (second < 0xDC00 || second > 0xDFFF) return Read::badText;
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
                ++i;
            }
            appendUtf8(text, code);
        }
        out.value = std::move(text);
        return Read::ok;
    }

    // Writes `code` as UTF-8 in one to four bytes. For example, 0xE9 becomes C3 A9. Surrogates
    // never arrive, because readUtf16 pairs them or refuses them first.
    static void appendUtf8(std::string& text, std::uint32_t code) {
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (code >> 18));
            text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Reads `count` references from `at`; false when they do not fit.
    bool readRefs(std::size_t at, std::uint64_t count, std::vector<std::uint64_t>& refs) const {
        // `std::min` keeps the subtraction from wrapping when `at` is past the objects. The count
        // is bounded by the references that fit before the trailer.
        if (count > (objectsEnd_ - std::min(at, objectsEnd_)) / refWidth_) return false;
        refs.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < refs.size(); ++i) {
            refs[i] = bigEndian(at + i * refWidth_, refWidth_);
            // Every reference must name an existing object. This keeps onPath_ and offsetOf in
            // range.
            if (refs[i] >= objectCount_) return false;
        }
        return true;
    }

    Read readArray(std::size_t at, std::uint8_t info, int depth, PropertyList& out) {
        std::uint64_t count = 0;
        std::vector<std::uint64_t> refs;
        if (!readCount(at, info, count) || !readRefs(at, count, refs)) return Read::failed;
        PropertyList::Array array;
        array.reserve(refs.size());
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const std::size_t mark = dropped_.mark();
            PropertyList item;
            const Read read = readObject(refs[i], depth + 1, item);
            // A failed item fails the whole list. A bad text only drops this item.
            if (read == Read::failed) return Read::failed;
            if (read == Read::badText) {
                // The path notes the item's index in the file. Items kept after it move down one
                // place in the array.
                dropped_.add(Dropped::index(i));
                continue;
            }
            dropped_.prefix(mark, [&] { return Dropped::index(i); });
            array.push_back(std::move(item));
        }
        out.value = std::move(array);
        return Read::ok;
    }

    Read readDictionary(std::size_t at, std::uint8_t info, int depth, PropertyList& out) {
        std::uint64_t count = 0;
        std::vector<std::uint64_t> refs;
        // The count is halved against the maximum so that `count * 2` cannot overflow. The
        // references hold all the keys first, then all the values.
        if (!readCount(at, info, count) || count > std::numeric_limits<std::uint64_t>::max() / 2 ||
            !readRefs(at, count * 2, refs)) {
            return Read::failed;
        }
        PropertyList::Dictionary dictionary;
        dictionary.reserve(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            PropertyList key;
            Read read = readObject(refs[i], depth + 1, key);
            if (read == Read::failed) return Read::failed;
            // A key must be text: any other node type fails the list.
            if (read == Read::ok && !std::holds_alternative<std::string>(key.value)) return Read::failed;
            if (read == Read::badText) {
                // A key that cannot be decoded is named by up to 64 of its raw bytes.
                dropped_.add(Dropped::key(keyBytes(refs[i])));
                continue; // the value is not read: nothing of it is kept
            }
            std::string name = std::get<std::string>(std::move(key.value));
            const std::size_t mark = dropped_.mark();
            PropertyList value;
            // The value of entry i is at refs[count + i], after all the keys.
            read = readObject(refs[count + i], depth + 1, value);
            if (read == Read::failed) return Read::failed;
            if (read == Read::badText) {
                dropped_.add(Dropped::key(name));
                continue;
            }
            dropped_.prefix(mark, [&] { return Dropped::key(name); });
            dictionary.emplace_back(std::move(name), std::move(value));
        }
        // A repeated key keeps the last value, at the place of its first appearance.
        keepLastOfEachKey(dictionary);
        out.value = std::move(dictionary);
        return Read::ok;
    }

    // The raw bytes of the text object `index`, to name a key left out.
    std::string keyBytes(std::uint64_t index) const {
        const auto offset = offsetOf(index);
        if (!offset) return {};
        std::size_t at = *offset;
        const auto marker = static_cast<std::uint8_t>(data_[at++]);
        std::uint64_t length = 0;
        if (!readCount(at, marker & 0xF, length)) return {};
        if ((marker >> 4) == 0x6) length *= 2; // shown as its bytes
        length = std::min<std::uint64_t>(length, 64);
        if (!has(at, length)) return {};
        return std::string(data_.substr(at, static_cast<std::size_t>(length)));
    }

    // The view is not owned: the input must outlive the reader.
    const std::string_view data_;
    Dropped dropped_;
    std::uint64_t nodeBudget_;
    std::uint64_t byteBudget_;
    std::uint8_t offsetWidth_ = 0;
    std::uint8_t refWidth_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::size_t tableOffset_ = 0;
    std::size_t objectsEnd_ = 0;
    // One flag per object, set while that array or dictionary is being read.
    std::vector<std::uint8_t> onPath_;
};

// ------------------------------------------------------------ binary writing

// Writes a "bplist00" list. Objects are numbered in breadth-first order, each
// key its own text object; nothing is shared.
class BinaryWriter {
public:
    // objects_ grows while it is walked, which numbers the objects breadth-first. For {"a": [1]},
    // the dictionary is 0, key "a" is 1, the array is 2 and the integer is 3. The dictionary's
    // firstChild is 1 and the array's is 3.
    std::optional<std::string> write(const PropertyList& root) {
        // Numbers every object first: the width of a reference depends on
        // their count.
        objects_.push_back({&root, nullptr, 0});
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            // The entry is copied because push_back below may reallocate objects_. firstChild is
            // therefore written through the index.
            const Object object = objects_[i];
            if (object.key) continue;
            if (const auto* array = std::get_if<PropertyList::Array>(&object.node->value)) {
                objects_[i].firstChild = objects_.size();
                for (const auto& item : *array) objects_.push_back({&item, nullptr, 0});
            } else if (const auto* dictionary = std::get_if<PropertyList::Dictionary>(&object.node->value)) {
                objects_[i].firstChild = objects_.size();
                // All the keys are pushed, then all the values, matching the layout readDictionary
                // expects.
                for (const auto& entry : *dictionary) objects_.push_back({nullptr, &entry.first, 0});
                for (const auto& entry : *dictionary) objects_.push_back({&entry.second, nullptr, 0});
            }
        }
        // The highest index sets the reference width: 256 objects need 1 byte, and 257 need 2.
        refWidth_ = widthOf(objects_.size() - 1);

        out_.assign(kBinaryMagic);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const auto& object : objects_) {
            offsets.push_back(out_.size());
            // A text that cannot be stored fails the whole write. Reading, by contrast, would only
            // drop the entry.
            if (object.key ? !writeText(*object.key) : !writeNode(object)) return std::nullopt;
        }
        const std::uint64_t tableOffset = out_.size();
        // The table's own offset is larger than every object offset, so its width fits all of
        // them.
        const std::uint8_t offsetWidth = widthOf(tableOffset);
        for (std::uint64_t offset : offsets) appendBigEndian(offset, offsetWidth);
        // This lays out the trailer exactly where readTrailer looks for it.
        out_.append(6, '\0');
        out_ += static_cast<char>(offsetWidth);
        out_ += static_cast<char>(refWidth_);
        appendBigEndian(objects_.size(), 8);
        appendBigEndian(0, 8); // the root is the first object
        appendBigEndian(tableOffset, 8);
        return std::move(out_);
    }

private:
    struct Object {
        const PropertyList* node;
        const std::string* key; // set for a dictionary's key
        std::size_t firstChild; // of an array or dictionary
    };

    static std::uint8_t widthOf(std::uint64_t value) {
        // For example, 300 needs 2 bytes.
        if (value <= 0xFF) return 1;
        if (value <= 0xFFFF) return 2;
        if (value <= 0xFFFFFFFF) return 4;
        return 8;
    }

    void appendBigEndian(std::uint64_t value, std::size_t width) {
        for (std::size_t i = width; i-- > 0;) out_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    }

    void appendMarker(std::uint8_t type, std::uint64_t count) {
        // Counts below 15 go in the marker's low half. Larger counts take 0xF and an integer
        // object, so 20 items give 0xAF 0x10 0x14.
        if (count < 0xF) {
            out_ += static_cast<char>((type << 4) | count);
            return;
        }
        out_ += static_cast<char>((type << 4) | 0xF);
        appendInteger(count);
    }

    void appendInteger(std::uint64_t pattern) {
        // A negative value is always written with 8 bytes because the reader treats 1-, 2- and
        // 4-byte integers as unsigned. For example, -1 becomes 0x13 followed by eight 0xFF bytes.
        const bool negative = (pattern >> 63) != 0;
        const std::uint8_t width = negative ? 8 : widthOf(pattern);
        out_ += static_cast<char>(0x10 | std::countr_zero(width));
        appendBigEndian(pattern, width);
    }

    bool writeText(const std::string& text) {
        if (!isStorableText(text)) return false;
        // ASCII-only text is written as bytes (0x5). Any other text becomes big-endian UTF-16
        // (0x6).
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; })) {
            appendMarker(0x5, text.size());
            out_ += text;
            return true;
        }
        std::vector<std::uint16_t> units;
        units.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<std::uint8_t>(text[i]);
            // The lead byte gives the sequence length. For "é", C3 A9: C3 means 2 bytes, C3 & 0x1F
            // is 3, and (3 << 6) | 0x29 is 0xE9.
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
            i += length;
            // Characters above 0xFFFF become a pair: 0x1F600 is written as D83D DE00.
            if (code >= 0x10000) {
                code -= 0x10000;
                units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
            } else {
                units.push_back(static_cast<std::uint16_t>(code));
            }
        }
        // The count in the marker is the number of 16-bit units, not the number of characters.
        appendMarker(0x6, units.size());
        for (std::uint16_t unit : units) appendBigEndian(unit, 2);
        return true;
    }

    // A container's children were numbered consecutively, so its references are first, first+1 and
    // onward.
    void appendRefs(std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) appendBigEndian(first + i, refWidth_);
    }

    bool writeNode(const Object& object) {
        struct Visitor {
            BinaryWriter& writer;
            const Object& object;
            bool operator()(bool v) const {
                writer.out_ += static_cast<char>(v ? 0x09 : 0x08);
                return true;
            }
            bool operator()(std::int64_t v) const {
                writer.appendInteger(static_cast<std::uint64_t>(v));
                return true;
            }
            bool operator()(double v) const {
                // A real is always written as an 8-byte double (0x23), even when a float would
                // hold it.
                writer.out_ += static_cast<char>(0x23);
                writer.appendBigEndian(std::bit_cast<std::uint64_t>(v), 8);
                return true;
            }
            bool operator()(const std::string& v) const { return writer.writeText(v); }
            bool operator()(const Bytes& v) const {
                writer.appendMarker(0x4, v.size());
                writer.out_.append(reinterpret_cast<const char*>(v.data()), v.size());
                return true;
            }
            bool operator()(const PropertyList::Date& v) const {
                writer.out_ += static_cast<char>(0x33);
                writer.appendBigEndian(std::bit_cast<std::uint64_t>(v.secondsSince2001), 8);
                return true;
            }
            bool operator()(const PropertyList::Uid& v) const {
                const std::uint8_t width = widthOf(v.value);
                // The low half holds the width minus one, the same width the reader rebuilds as
                // info + 1.
                writer.out_ += static_cast<char>(0x80 | (width - 1));
                writer.appendBigEndian(v.value, width);
                return true;
            }
            bool operator()(const PropertyList::Array& v) const {
                writer.appendMarker(0xA, v.size());
                writer.appendRefs(object.firstChild, v.size());
                return true;
            }
            bool operator()(const PropertyList::Dictionary& v) const {
                writer.appendMarker(0xD, v.size());
                // A dictionary has two references per entry: all its keys, then all its values.
                writer.appendRefs(object.firstChild, 2 * v.size());
                return true;
            }
        };
        return std::visit(Visitor{*this, object}, object.node->value);
    }

    std::vector<Object> objects_;
    // The value is replaced in write once every object has been counted.
    std::uint8_t refWidth_ = 1;
    std::string out_;
};

// ------------------------------------------------------------ XML, through libplist

// Owns a libplist node tree.
struct NodeDeleter {
    void operator()(void* node) const {
        // Frees a whole libplist tree through its root.
        if (node) plist_free(static_cast<plist_t>(node));
    }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// Whether every character reference in `data` names a character XML allows
// (none is NUL, a surrogate or beyond Unicode). Checked everywhere, comments
// and CDATA included: a refusal there costs nothing, a miss an abort.
bool referencesAreCharacters(std::string_view data) {
    // Walks each "&#". "&#x41;" passes, while "&#0;", "&#xD800;" and "&#;" refuse the input.
    for (std::size_t at = data.find("&#"); at != std::string_view::npos; at = data.find("&#", at + 2)) {
        std::size_t i = at + 2;
        const bool hex = i < data.size() && (data[i] == 'x' || data[i] == 'X');
        if (hex) ++i;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; i < data.size(); ++i, ++digits) {
            const char d = data[i];
            int digit = -1;
            if (d >= '0' && d <= '9') digit = d - '0';
            if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
            if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
            if (digit < 0) break;
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            // Stopping above 0x10FFFF keeps the next multiply-and-add within 32 bits.
            if (value > 0x10FFFF) return false;
        }
        if (digits == 0 || value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
    }
    return true;
}

// Whether arrays and dictionaries open in `data` nest no deeper than a tree
// may (libplist would follow them first). Comments, CDATA and processing
// instructions are skipped.
bool nestingIsBounded(std::string_view data) {
    int open = 0;
    // Counts open array and dict tags. A self-closing tag such as "<array/>" opens nothing, and a
    // closing tag lowers the count.
    for (std::size_t at = data.find('<'); at != std::string_view::npos; at = data.find('<', at + 1)) {
        std::string_view skipTo;
        if (startsWith(data, at, "<!--")) skipTo = "-->";
        if (startsWith(data, at, "<![CDATA[")) skipTo = "]]>";
        if (startsWith(data, at, "<?")) skipTo = "?>";
        if (!skipTo.empty()) {
            const std::size_t end = data.find(skipTo, at);
            // Unclosed or malformed markup is passed on as bounded and left for libplist to
            // refuse.
            if (end == std::string_view::npos) return true; // unclosed: libplist refuses it
            at = end;
            continue;
        }
        const bool closing = startsWith(data, at, "</");
        const std::size_t name = at + (closing ? 2 : 1);
        const std::size_t end = data.find('>', name);
        if (end == std::string_view::npos) return true;
        if (!startsWith(data, name, "array") && !startsWith(data, name, "dict")) continue;
        if (closing) {
            --open;
        } else if (data[end - 1] != '/' && ++open > PropertyListCodec::kMaxDepth + 1) {
            return false;
        }
    }
    return true;
}

// Whether `data` can be handed to libplist's XML reader: no NUL character,
// raw or as a reference (libplist's key getter asserts on a key holding one;
// XML allows neither), and no nesting deeper than the tree may have.
bool isSafeForXmlReader(std::string_view data) {
    // All three checks run before libplist sees the input.
    return data.find('\0') == std::string_view::npos && referencesAreCharacters(data) && nestingIsBounded(data);
}

// Converts the libplist `node`, at `depth` below the root, into `out`.
Read decodeNode(plist_t node, int depth, PropertyList& out, Dropped& dropped) {
    // The same depth limit as the binary reader applies.
    if (depth > PropertyListCodec::kMaxDepth) return Read::failed;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        out.value = value != 0;
        return Read::ok;
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // A value above the int64 range keeps its pattern, so the 2^64 - 1 written for -1 reads
        // back as -1.
        out.value = static_cast<std::int64_t>(value);
        return Read::ok;
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        out.value = PropertyList::Uid{value};
        return Read::ok;
    }
    case PLIST_REAL: {
        double value = 0.0;
        plist_get_real_val(node, &value);
        out.value = value;
        return Read::ok;
    }
    case PLIST_STRING: {
        // The pointer getter gives the length and cannot assert.
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // A node without text fails the list.
        if (!text) return Read::failed;
        const std::string_view value(text, static_cast<std::size_t>(length));
        if (!isStorableText(value)) return Read::badText;
        out.value = std::string(value);
        return Read::ok;
    }
    case PLIST_DATE: {
        std::int32_t sec = 0;
        std::int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist answers the fraction without its sign: a date before its
        // epoch is `sec` minus the fraction.
        const double fraction = usec / 1e6;
        // For example, sec -2 and usec 500000 give -2.5.
        out.value = PropertyList::Date{sec + (sec < 0 ? -fraction : fraction)};
        return Read::ok;
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        // A null pointer from libplist gives empty data.
        out.value = bytes ? Bytes(begin, begin + length) : Bytes{};
        return Read::ok;
    }
    case PLIST_ARRAY: {
        PropertyList::Array array;
        const std::uint32_t size = plist_array_get_size(node);
        array.reserve(size);
        for (std::uint32_t i = 0; i < size; ++i) {
            plist_t item = plist_array_get_item(node, i);
            if (!item) return Read::failed;
            const std::size_t mark = dropped.mark();
            PropertyList value;
            const Read read = decodeNode(item, depth + 1, value, dropped);
            if (read == Read::failed) return Read::failed;
            if (read == Read::badText) {
                dropped.add(Dropped::index(i));
                continue;
            }
            dropped.prefix(mark, [&] { return Dropped::index(i); });
            array.push_back(std::move(value));
        }
        out.value = std::move(array);
        return Read::ok;
    }
    case PLIST_DICT: {
        // An XML list writes an identifier as a dictionary of one integer
        // under "CF$UID".
        if (plist_dict_get_size(node) == 1) {
            // Any one-entry dictionary whose "CF$UID" holds an integer reads as a Uid. Other
            // one-entry dictionaries fall through and are read as dictionaries.
            plist_t uid = plist_dict_get_item(node, "CF$UID");
            if (uid && plist_get_node_type(uid) == PLIST_UINT) {
                std::uint64_t value = 0;
                plist_get_uint_val(uid, &value);
                out.value = PropertyList::Uid{value};
                return Read::ok;
            }
        }
        PropertyList::Dictionary dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) return Read::failed;
        Read result = Read::ok;
        // Iterates until libplist answers no item, freeing each key it hands over. A failed value
        // stops the loop.
        while (result != Read::failed) {
            char* key = nullptr;
            plist_t item = nullptr;
            // The input was checked for NUL characters: the key getter's
            // length check holds.
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            std::string name = key ? key : "";
            std::free(key);
            // A key that is not valid UTF-8 drops its entry without reading the value.
            if (!isValidUtf8(name)) {
                dropped.add(Dropped::key(name));
                continue;
            }
            const std::size_t mark = dropped.mark();
            PropertyList value;
            const Read read = decodeNode(item, depth + 1, value, dropped);
            if (read == Read::failed) {
                result = Read::failed;
            } else if (read == Read::badText) {
                dropped.add(Dropped::key(name));
            } else {
                dropped.prefix(mark, [&] { return Dropped::key(name); });
                dictionary.emplace_back(std::move(name), std::move(value));
            }
        }
        // The iterator is freed on every path out of the loop, including a failure.
        std::free(iter);
        if (result == Read::failed) return Read::failed;
        keepLastOfEachKey(dictionary);
        out.value = std::move(dictionary);
        return Read::ok;
    }
    default: return Read::failed;
    }
}

std::optional<PropertyList> decodeXml(std::string_view data, std::vector<std::string>* dropped) {
    // libplist is never handed input that fails the screen.
    if (!isSafeForXmlReader(data)) return std::nullopt;
    plist_t parsed = nullptr;
    // decode has already refused sizes above the 32-bit range, so this length fits.
    plist_from_xml(data.data(), static_cast<std::uint32_t>(data.size()), &parsed);
    // The tree is owned from here, so each return below frees it.
    NodePtr root(parsed);
    if (!root) return std::nullopt;
    PropertyList list;
    Dropped noted(dropped);
    if (decodeNode(root.get(), 0, list, noted) != Read::ok) return std::nullopt;
    return list;
}

// A new libplist node holding `list`, or null when a text cannot be written
// unchanged or a date cannot be held.
NodePtr encodeNode(const PropertyList& list) {
    struct Visitor {
        NodePtr operator()(bool v) const { return NodePtr(plist_new_bool(v ? 1 : 0)); }
        // An integer is written as its 64-bit pattern.
        NodePtr operator()(std::int64_t v) const { return NodePtr(plist_new_uint(static_cast<std::uint64_t>(v))); }
        NodePtr operator()(double v) const { return NodePtr(plist_new_real(v)); }
        NodePtr operator()(const std::string& v) const {
            // A text that cannot be stored makes the whole encode answer null.
            if (!isStorableText(v)) return nullptr;
            return NodePtr(plist_new_string(v.c_str()));
        }
        NodePtr operator()(const Bytes& v) const {
            return NodePtr(plist_new_data(reinterpret_cast<const char*>(v.data()), v.size()));
        }
        NodePtr operator()(const PropertyList::Date& v) const {
            const double sinceEpoch = v.secondsSince2001;
            if (!std::isfinite(sinceEpoch)) return nullptr;
            // The value is split into whole seconds and rounded microseconds. For example,
            // 10.9999996 rounds to 1000000 µs, which carries to 11 s and 0 µs.
            double whole = std::floor(sinceEpoch);
            double usec = std::round((sinceEpoch - whole) * 1e6);
            if (usec >= 1e6) {
                whole += 1;
                usec -= 1e6;
            }
            // A date whose seconds do not fit int32 cannot be held, so it gives null.
            if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) {
                return nullptr;
            }
            return NodePtr(plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(usec)));
        }
        NodePtr operator()(const PropertyList::Uid& v) const { return NodePtr(plist_new_uid(v.value)); }
        NodePtr operator()(const PropertyList::Array& v) const {
            NodePtr array(plist_new_array());
            for (const auto& item : v) {
                NodePtr node = encodeNode(item);
                // A failed child returns null. NodePtr then frees the partly built container, and
                // release hands each good child to its parent.
                if (!node) return nullptr;
                plist_array_append_item(array.get(), node.release());
            }
            return array;
        }
        NodePtr operator()(const PropertyList::Dictionary& v) const {
            NodePtr dictionary(plist_new_dict());
            for (const auto& [key, item] : v) {
                // A key is checked just as a text value is.
                if (!isStorableText(key)) return nullptr;
                NodePtr node = encodeNode(item);
                if (!node) return nullptr;
                plist_dict_set_item(dictionary.get(), key.c_str(), node.release());
            }
            return dictionary;
        }
    };
    return std::visit(Visitor{}, list.value);
}

} // namespace

std::optional<PropertyList> PropertyListCodec::decode(std::string_view data, std::vector<std::string>* dropped) {
    // Empty input gives no list. Input longer than a 32-bit length is refused because libplist
    // takes its length as 32 bits.
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    // Input starting with the magic is read as binary; anything else is tried as XML.
    if (data.substr(0, kBinaryMagic.size()) == kBinaryMagic) return BinaryReader(data, dropped).read();
    return decodeXml(data, dropped);
}

std::optional<std::string> PropertyListCodec::encodeBinary(const PropertyList& list) {
    // Each call uses a fresh writer, because write keeps its objects, width and output in members.
    return BinaryWriter().write(list);
}

std::optional<std::string> PropertyListCodec::encodeXml(const PropertyList& list) {
    NodePtr root = encodeNode(list);
    if (!root) return std::nullopt;
    char* bytes = nullptr;
    std::uint32_t length = 0;
    // libplist allocates the text. It is copied into `encoded` and then freed with
    // plist_to_xml_free.
    plist_to_xml(root.get(), &bytes, &length);
    if (!bytes) return std::nullopt;
    std::string encoded(bytes, length);
    plist_to_xml_free(bytes);
    return encoded;
}

} // namespace platform
