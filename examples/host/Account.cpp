#include "host/Account.hpp"

#include <cmath>
#include <cstdio>

namespace host {
namespace {

// Appends "[%9.3f] " of `milliseconds` / 1000 (a whole number of
// milliseconds): below 10^12 s that quotient prints with three decimals as
// exactly those milliseconds, so their digits are written directly.
void appendStamp(std::string& line, double milliseconds) {
    if (std::signbit(milliseconds) || !(milliseconds < 1e15)) {
        char stamp[48];
        std::snprintf(stamp, sizeof stamp, "[%9.3f] ", milliseconds / 1000.0);
        line += stamp;
        return;
    }
    auto whole = static_cast<std::uint64_t>(milliseconds);
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = end;
    for (int i = 0; i < 3; ++i, whole /= 10) *--first = static_cast<char>('0' + whole % 10);
    *--first = '.';
    do {
        *--first = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    const auto length = static_cast<std::size_t>(end - first);
    line += '[';
    if (length < 9) line.append(9 - length, ' ');
    line.append(first, length);
    line += "] ";
}

} // namespace

Account::Account(std::ostream& out, Format format, std::function<double()> now, std::uint64_t maxBytes)
    : out_(out), format_(format), now_(std::move(now)), maxBytes_(maxBytes) {}

void Account::write(const std::string& line) {
    if (line.size() > maxBytes_ - written_) {
        full_ = true;
        return;
    }
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    written_ += line.size();
    if (!out_) outputFailed_ = true;
}

double Account::milliseconds() const {
    return std::round(now_() * 1000.0);
}

void Account::record(std::string_view kind, std::string_view message) {
    if (!open()) return;
    if (format_ == Format::json) {
        writeJson(kind, message, Fields());
    } else {
        writeText(kind, message);
    }
}

void Account::writeText(std::string_view kind, std::string_view message) {
    line_.clear();
    appendStamp(line_, milliseconds());
    line_ += kind;
    if (kind.size() < 9) line_.append(9 - kind.size(), ' ');
    line_ += ' ';
    line_ += message;
    // Control characters from a scenario's texts would act on the terminal.
    // (Plain pointers and a store of every byte let the compiler vectorise.)
    char* const end = line_.data() + line_.size();
    for (char* c = end - message.size(); c != end; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        *c = byte < 0x20 || byte == 0x7f ? '?' : *c;
    }
    line_ += '\n';
    write(line_);
}

void Account::writeJson(std::string_view kind, std::string_view message, const Fields& fields) {
    Fields line;
    line["t"] = milliseconds() / 1000.0;
    line["kind"] = std::string(kind);
    line["message"] = std::string(message);
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
            // The line's own members are not for fields to change.
            if (key != "t" && key != "kind" && key != "message") line[key] = value;
        }
    }
    // Replace invalid UTF-8 rather than fail: messages may quote outside text.
    write(line.dump(-1, ' ', false, Fields::error_handler_t::replace) + '\n');
}

} // namespace host
