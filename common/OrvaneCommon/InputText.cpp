#include "OrvaneCommon/InputText.hpp"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// The length of the longest prefix of `text` of at most `maxBytes` bytes that
// does not end inside a UTF-8 character.
std::size_t cutPoint(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t end = maxBytes;
    // Back to the first byte of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

// Escapes, in JSON text, the control characters that JSON leaves as they
// are: DEL and the C1 controls (U+0080 to U+009F), on which a terminal may
// act as on an escape. REQUIRES: `text` is valid UTF-8.
void escapeDelAndC1(std::string& text) {
    if (text.find_first_of("\x7F\xC2") == std::string::npos) return;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0x7F) {
            escaped += "\\u007f";
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escaped += "\\u00";
            escaped += kHex[next >> 4];
            escaped += kHex[next & 0xF];
            ++i;
        } else {
            escaped += text[i];
        }
    }
    text.swap(escaped);
}

template <typename Json>
std::string describeValue(const Json& value, std::size_t maxBytes) {
    switch (value.type()) {
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::string: return InputText::quote(value.template get_ref<const std::string&>(), maxBytes);
    default: break;
    }
    // A number, a Boolean or null: a few bytes.
    return InputText::cut(value.dump(), maxBytes);
}

} // namespace

std::string InputText::cut(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::string shown(text.substr(0, cutPoint(text, maxBytes)));
    shown += kCutMark;
    return shown;
}

std::string InputText::quote(std::string_view text, std::size_t maxBytes) {
    // Only what can be shown is escaped: each byte gives at least one.
    const std::size_t end = cutPoint(text, maxBytes);
    std::string shown =
        nlohmann::json(std::string(text.substr(0, end))).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    escapeDelAndC1(shown);
    if (end == text.size()) return cut(shown, maxBytes);
    shown.resize(cutPoint(shown, maxBytes));
    shown += kCutMark;
    return shown;
}

std::string InputText::describe(const nlohmann::json& value, std::size_t maxBytes) {
    return describeValue(value, maxBytes);
}

std::string InputText::describe(const nlohmann::ordered_json& value, std::size_t maxBytes) {
    return describeValue(value, maxBytes);
}

} // namespace orvane
