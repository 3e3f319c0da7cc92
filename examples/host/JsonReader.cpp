#include "host/JsonReader.hpp"

#include "host/ErrorText.hpp"

#include <string_view>
#include <vector>

namespace host {
namespace {

using json = nlohmann::json;

// Builds the document from the parser's events, as json::parse does, but
// stops the parse at the first list or object nested deeper than the limit,
// and keeps where and why the parser failed.
class DocumentBuilder {
public:
    json root;
    bool tooDeep = false;
    // Set by parse_error: the parser's position (bytes read), its last
    // token and its exception.
    bool failed = false;
    std::size_t errorPosition = 0;
    std::string errorToken;
    int errorId = 0;
    std::string errorText;

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(json::number_integer_t value) { return add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return add(value); }
    bool number_float(json::number_float_t value, const json::string_t& /*text*/) { return add(value); }
    bool string(json::string_t& value) { return add(std::move(value)); }
    bool binary(json::binary_t& value) { return add(json::binary(std::move(value))); }

    bool start_object(std::size_t /*size*/) { return open(json::object()); }
    bool key(json::string_t& name) {
        member_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t /*size*/) { return open(json::array()); }
    bool end_array() {
        open_.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken, const json::exception& error) {
        failed = true;
        errorPosition = position;
        errorToken = lastToken;
        errorId = error.id;
        errorText = error.what();
        return false;
    }

private:
    // Puts `value` where the parser is: the root, the next element of the
    // open list, or the member whose name was just read.
    template <typename Value>
    json* place(Value&& value) {
        if (open_.empty()) {
            root = json(std::forward<Value>(value));
            return &root;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.emplace_back(std::forward<Value>(value));
            return &parent.back();
        }
        *member_ = json(std::forward<Value>(value));
        return member_;
    }
    template <typename Value>
    bool add(Value&& value) {
        place(std::forward<Value>(value));
        return true;
    }
    bool open(json&& container) {
        if (open_.size() >= JsonReader::kMaxDepth) {
            tooDeep = true;
            return false;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }

    std::vector<json*> open_; // the lists and objects being filled, outermost first
    json* member_ = nullptr;  // the member of the innermost object whose value comes next
};

// The index of the bracket at which lists and objects first nest deeper than
// `limit`, brackets inside strings aside; the text's size if none does.
std::size_t tooDeepAt(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i; // the escaped character
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

// The parser's message without its "[json.exception...] parse error at line
// L, column C: " preamble, its last token shortened, and bytes that a
// terminal would not show as text replaced by '?'.
std::string parserDetail(const DocumentBuilder& builder) {
    std::string detail = builder.errorText;
    if (auto end = detail.find(": "); end != std::string::npos) detail = detail.substr(end + 2);
    const std::string token = "'" + builder.errorToken + "'";
    if (auto at = detail.rfind(token); at != std::string::npos) {
        detail.replace(at, token.size(), "'" + ErrorText::shortened(builder.errorToken) + "'");
    }
    for (char& c : detail) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) c = '?';
    }
    return detail;
}

std::string where(const std::string& source, const std::string& text, std::size_t position) {
    const auto [line, column] = JsonReader::lineAndColumn(text, position);
    return source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

} // namespace

JsonReader::Result JsonReader::parse(const std::string& text, const std::string& source) {
    DocumentBuilder builder;
    if (json::sax_parse(text, &builder)) return {std::move(builder.root), ""};
    if (builder.tooDeep) {
        return {std::nullopt, where(source, text, tooDeepAt(text, kMaxDepth) + 1) + "nesting deeper than " +
                                  std::to_string(kMaxDepth) + " lists and objects"};
    }
    if (builder.failed && builder.errorId == 406) {
        // A number too large for a double: the parser stopped just after it.
        const std::size_t start = builder.errorPosition - std::min(builder.errorPosition, builder.errorToken.size());
        return {std::nullopt, where(source, text, start + 1) + "number out of range: " +
                                  ErrorText::printable(ErrorText::shortened(builder.errorToken))};
    }
    if (builder.failed) {
        return {std::nullopt, where(source, text, builder.errorPosition) + "not JSON: " + parserDetail(builder)};
    }
    return {std::nullopt, source + ": not JSON"};
}

std::pair<std::size_t, std::size_t> JsonReader::lineAndColumn(const std::string& text, std::size_t position) {
    std::size_t line = 1;
    std::size_t column = 1;
    const std::size_t end = std::min(position == 0 ? 0 : position - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

} // namespace host
