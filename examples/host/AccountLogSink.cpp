#include "host/AccountLogSink.hpp"

namespace host {

void AccountLogSink::write(const orvane::LogEntry& entry) {
    const std::string level = orvane::toString(entry.level);
    account_->record("log", level + " " + entry.file + " " + entry.function + ": " + entry.message(), [&] {
        return Account::Fields{{"level", level}, {"file", entry.file}, {"function", entry.function}};
    });
}

} // namespace host
