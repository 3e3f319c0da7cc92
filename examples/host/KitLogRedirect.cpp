/*
 * Swaps the kit's global log sink and minimum level for an account sink while the object lives,
 * and puts both back when it is destroyed.
 */
#include "host/KitLogRedirect.hpp"

namespace host {

// The previous sink and level are read in the initializer list, before the body replaces them.
KitLogRedirect::KitLogRedirect(std::shared_ptr<Account> account, orvane::LogLevel minimumLevel,
                               orvane::LogLevel shownLevel)
    : previousSink_(orvane::GlobalLogger::shared().sink()),
      previousLevel_(orvane::GlobalLogger::shared().minimumLevel()),
      sink_(std::make_shared<AccountLogSink>(std::move(account), shownLevel)) {
    auto& logger = orvane::GlobalLogger::shared();
    logger.setSink(sink_);
    logger.setMinimumLevel(minimumLevel);
}

// Restores the captured values, overwriting whatever was set on the logger in the meantime.
KitLogRedirect::~KitLogRedirect() {
    auto& logger = orvane::GlobalLogger::shared();
    logger.setSink(previousSink_);
    logger.setMinimumLevel(previousLevel_);
}

} // namespace host
