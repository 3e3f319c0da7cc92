/*
 * Wraps the platform application so that background tasks and URL openings leave a trail in the
 * account while every call still reaches the real object. Begun tasks stay in open_ by identifier
 * until ended, which is how a stray end is told apart. Expiry and URL completion are recorded from
 * wrapped callbacks that then call the caller's own.
 */
#include "host/RecordingApplication.hpp"

namespace host {
namespace {

std::string taskText(platform::BackgroundTaskIdentifier identifier, const std::string& name) {
    // Renders a task as #id "name", e.g. #3 "upload".
    return "#" + std::to_string(identifier) + " \"" + name + "\"";
}

} // namespace

RecordingApplication::RecordingApplication(std::shared_ptr<platform::Application> application,
                                           std::shared_ptr<Account> account)
    : application_(std::move(application)), account_(std::move(account)) {}

platform::ApplicationState RecordingApplication::applicationState() const {
    return application_->applicationState();
}

platform::BackgroundTaskIdentifier RecordingApplication::beginBackgroundTask(const std::string& name,
                                                                             std::function<void()> expirationHandler) {
    // The identifier is known only once the task is begun; the handler runs later.
    auto identifierSlot = std::make_shared<platform::BackgroundTaskIdentifier>(platform::invalidBackgroundTask);
    auto account = account_;
    // The wrapper captures copies of the account pointer, the slot and the name, so it stays
    // usable when called later; it records first, then runs the caller's handler if there is one.
    auto handler = [account, identifierSlot, name, inner = std::move(expirationHandler)] {
        account->record("task", "expired " + taskText(*identifierSlot, name) + ": the platform asks to end it", [&] {
            return Account::Fields{{"action", "expired"}, {"id", *identifierSlot}, {"name", name}};
        });
        if (inner) inner();
    };
    // The identifier goes into the slot only once this call returns; an expiry fired inside the
    // call itself would still read invalidBackgroundTask.
    const auto identifier = application_->beginBackgroundTask(name, std::move(handler));
    *identifierSlot = identifier;
    // A refused task is not counted as begun and not added to open_.
    if (identifier == platform::invalidBackgroundTask) {
        account_->record("task", "refused \"" + name + "\": no background time granted", [&] {
            return Account::Fields{{"action", "refused"}, {"name", name}};
        });
        return identifier;
    }
    ++begun_;
    open_[identifier] = name;
    account_->record("task", "begun " + taskText(identifier, name), [&] {
        return Account::Fields{{"action", "begun"}, {"id", identifier}, {"name", name}};
    });
    return identifier;
}

void RecordingApplication::endBackgroundTask(platform::BackgroundTaskIdentifier identifier) {
    // The invalid identifier skips the bookkeeping but is still forwarded below.
    if (identifier != platform::invalidBackgroundTask) {
        auto it = open_.find(identifier);
        // Ending a task twice, or ending an identifier never begun here, lands in this branch.
        if (it == open_.end()) {
            ++strayEnds_;
            account_->record("task", "stray end of #" + std::to_string(identifier) + ": not open", [&] {
                return Account::Fields{{"action", "strayEnd"}, {"id", identifier}};
            });
        } else {
            ++ended_;
            // Written before the erase, since the fields read the name through the iterator.
            account_->record("task", "ended " + taskText(identifier, it->second), [&] {
                return Account::Fields{{"action", "ended"}, {"id", identifier}, {"name", it->second}};
            });
            open_.erase(it);
        }
    }
    // Forwarded in every case, stray ends included.
    application_->endBackgroundTask(identifier);
}

void RecordingApplication::openURL(const std::string& url, std::function<void(bool opened)> completion) {
    auto account = account_;
    // The completion is wrapped to record the outcome first; the caller's completion, which may be
    // empty, runs after.
    application_->openURL(url, [account, url, inner = std::move(completion)](bool opened) {
        account->record("url", (opened ? "opened " : "not opened ") + url, [&] {
            return Account::Fields{{"action", opened ? "opened" : "notOpened"}, {"url", url}};
        });
        if (inner) inner(opened);
    });
}

} // namespace host
