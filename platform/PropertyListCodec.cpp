#include "platform/PropertyListCodec.hpp"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace platform {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double kPlistDateEpoch = 978307200.0;

// Owns a libplist node tree.
struct NodeDeleter {
    void operator()(void* node) const {
        if (node) plist_free(static_cast<plist_t>(node));
    }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Every text and key that libplist hands over passes here: the copy ends at
// the text's first NUL, and libplist's buffer is freed.
std::string takeText(char* text) {
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

// Every text and key handed to libplist passes here: libplist keeps it up to
// its first NUL.
const char* toText(const std::string& text) {
    return text.c_str();
}

// Converts `node`, at `depth` below the root, into `out`; false for a node
// kind PropertyList has no place for or a node deeper than kMaxDepth.
bool decodeNode(plist_t node, int depth, PropertyList& out) {
    if (depth > PropertyListCodec::kMaxDepth) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        out.value = value != 0;
        return true;
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        out.value = static_cast<std::int64_t>(value);
        return true;
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        out.value = static_cast<std::int64_t>(value);
        return true;
    }
    case PLIST_REAL: {
        double value = 0.0;
        plist_get_real_val(node, &value);
        out.value = value;
        return true;
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        out.value = takeText(text);
        return true;
    }
    case PLIST_DATE: {
        std::int32_t sec = 0;
        std::int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist answers the fraction without its sign: a date before its
        // epoch is `sec` minus the fraction.
        const double fraction = usec / 1e6;
        out.value = PropertyList::Date{kPlistDateEpoch + sec + (sec < 0 ? -fraction : fraction)};
        return true;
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
        out.value = std::move(value);
        return true;
    }
    case PLIST_ARRAY: {
        PropertyList::Array array;
        const std::uint32_t size = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < size; ++i) {
            plist_t item = plist_array_get_item(node, i);
            PropertyList value;
            if (!item || !decodeNode(item, depth + 1, value)) return false;
            array.push_back(std::move(value));
        }
        out.value = std::move(array);
        return true;
    }
    case PLIST_DICT: {
        PropertyList::Dictionary dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) return false;
        bool ok = true;
        while (ok) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            std::string name = takeText(key);
            if (!item) break;
            PropertyList value;
            ok = decodeNode(item, depth + 1, value);
            if (ok) dictionary.emplace_back(std::move(name), std::move(value));
        }
        std::free(iter);
        if (!ok) return false;
        out.value = std::move(dictionary);
        return true;
    }
    default: return false;
    }
}

// A new libplist node holding `list`, or null when a date cannot be held.
NodePtr encodeNode(const PropertyList& list) {
    struct Visitor {
        NodePtr operator()(bool v) const { return NodePtr(plist_new_bool(v ? 1 : 0)); }
        // An integer is written as its 64-bit pattern.
        NodePtr operator()(std::int64_t v) const { return NodePtr(plist_new_uint(static_cast<std::uint64_t>(v))); }
        NodePtr operator()(double v) const { return NodePtr(plist_new_real(v)); }
        NodePtr operator()(const std::string& v) const { return NodePtr(plist_new_string(toText(v))); }
        NodePtr operator()(const Bytes& v) const {
            return NodePtr(plist_new_data(reinterpret_cast<const char*>(v.data()), v.size()));
        }
        NodePtr operator()(const PropertyList::Date& v) const {
            const double sinceEpoch = v.secondsSince1970 - kPlistDateEpoch;
            if (!std::isfinite(sinceEpoch)) return nullptr;
            double whole = std::floor(sinceEpoch);
            double usec = std::round((sinceEpoch - whole) * 1e6);
            if (usec >= 1e6) {
                whole += 1;
                usec -= 1e6;
            }
            if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) {
                return nullptr;
            }
            return NodePtr(plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(usec)));
        }
        NodePtr operator()(const PropertyList::Array& v) const {
            NodePtr array(plist_new_array());
            for (const auto& item : v) {
                NodePtr node = encodeNode(item);
                if (!node) return nullptr;
                plist_array_append_item(array.get(), node.release());
            }
            return array;
        }
        NodePtr operator()(const PropertyList::Dictionary& v) const {
            NodePtr dictionary(plist_new_dict());
            for (const auto& [key, item] : v) {
                NodePtr node = encodeNode(item);
                if (!node) return nullptr;
                plist_dict_set_item(dictionary.get(), toText(key), node.release());
            }
            return dictionary;
        }
    };
    return std::visit(Visitor{}, list.value);
}

enum class Format { binary, xml };

std::optional<std::string> encode(const PropertyList& list, Format format) {
    NodePtr root = encodeNode(list);
    if (!root) return std::nullopt;
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == Format::binary) {
        plist_to_bin(root.get(), &bytes, &length);
    } else {
        plist_to_xml(root.get(), &bytes, &length);
    }
    if (!bytes) return std::nullopt;
    std::string encoded(bytes, length);
    if (format == Format::binary) {
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml_free(bytes);
    }
    return encoded;
}

} // namespace

std::optional<PropertyList> PropertyListCodec::decode(std::string_view data) {
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &parsed);
    NodePtr root(parsed);
    if (!root) return std::nullopt;
    PropertyList list;
    if (!decodeNode(root.get(), 0, list)) return std::nullopt;
    return list;
}

std::optional<std::string> PropertyListCodec::encodeBinary(const PropertyList& list) {
    return encode(list, Format::binary);
}

std::optional<std::string> PropertyListCodec::encodeXml(const PropertyList& list) {
    return encode(list, Format::xml);
}

} // namespace platform
