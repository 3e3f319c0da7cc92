#include "host/Account.hpp"

#include <cmath>
#include <cstdio>

namespace host {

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

void Account::record(std::string_view kind, const std::string& message, const nlohmann::ordered_json& fields) {
    if (!open()) return;
    // Virtual time adds up in binary fractions: show it to the millisecond.
    const double t = std::round(now_() * 1000.0) / 1000.0;
    if (format_ == Format::text) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%9.3f] ", t);
        std::string kindText(kind);
        if (kindText.size() < 9) kindText.resize(9, ' ');
        // Control characters from a scenario's texts would act on the terminal.
        std::string shown = message;
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        }
        write(stamp + kindText + ' ' + shown + '\n');
        return;
    }
    nlohmann::ordered_json line;
    line["t"] = t;
    line["kind"] = kind;
    line["message"] = message;
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
            // The line's own members are not for fields to change.
            if (key != "t" && key != "kind" && key != "message") line[key] = value;
        }
    }
    // Replace invalid UTF-8 rather than fail: messages may quote outside text.
    write(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n');
}

} // namespace host
