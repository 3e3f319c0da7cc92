#include "host/KitLogRedirect.hpp"

#include "host/AccountLogSink.hpp"

namespace host {

KitLogRedirect::KitLogRedirect(std::shared_ptr<Account> account, orvane::LogLevel minimumLevel)
    : previousSink_(orvane::GlobalLogger::shared().sink()),
      previousLevel_(orvane::GlobalLogger::shared().minimumLevel()) {
    auto& logger = orvane::GlobalLogger::shared();
    logger.setSink(std::make_shared<AccountLogSink>(std::move(account)));
    logger.setMinimumLevel(minimumLevel);
}

KitLogRedirect::~KitLogRedirect() {
    auto& logger = orvane::GlobalLogger::shared();
    logger.setSink(previousSink_);
    logger.setMinimumLevel(previousLevel_);
}

} // namespace host
