#pragma once

#include "VayloAnalytics/DbLogManager.hpp"
#include "host/Account.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The analytics log queue as the host builds it for the kit's manager: the
// kit's own store, which writes to the account (kind "analytics") each group
// of records stored (their kinds and rows), each batch marked for upload,
// deleted after a successful upload, put back after a failed one, and each
// trim of old rows. The store's standard-output line of a delete is kept out
// of the account's stream.
//
// Threads: the thread that drives the world.
class RecordingLogStore final : public vaylo::DbLogManager {
public:
    // The manager's rule for an upload of its own, checked at each record
    // stored: at least `maxLogs` pending, and the upload window open.
    struct UploadRule {
        std::int64_t maxLogs = 0;
        // Scenario seconds at which the window opens; none: it is open.
        std::optional<double> windowOpensAt;
        // The settings' maxTime, in seconds: the window opens this long after
        // the settings are applied and after each successful upload.
        double maxTimeSeconds = 0;
    };

    // `beforeUpload` runs when a batch is marked, just before it is sent;
    // `uploadRule` tells the rule in force when records are stored.
    RecordingLogStore(std::shared_ptr<const orvane::TimeProvider> clock, std::shared_ptr<Account> account,
                      std::function<void()> beforeUpload, std::function<UploadRule()> uploadRule);

    std::vector<std::int64_t> saveLogs(const std::vector<std::string>& logs) override;
    int updateLogsStatus(const std::vector<std::int64_t>& ids, int status) override;
    int deleteLogs(const std::vector<std::int64_t>& ids) override;
    bool removeOldUnnecessaryLogs() override;

    std::size_t stored() const { return stored_; }
    std::size_t uploaded() const { return uploaded_; }
    std::size_t batches() const { return batches_; }
    std::size_t failed() const { return failed_; }
    std::size_t failedBatches() const { return failedBatches_; }
    std::size_t trimmed() const { return trimmed_; }
    // Every row, pending or in upload; -1 when it cannot be counted.
    int rowCount();

private:
    const std::shared_ptr<Account> account_;
    const std::function<void()> beforeUpload_;
    const std::function<UploadRule()> uploadRule_;
    std::size_t stored_ = 0;
    std::size_t uploaded_ = 0;
    std::size_t batches_ = 0;
    std::size_t failed_ = 0;
    std::size_t failedBatches_ = 0;
    std::size_t trimmed_ = 0;
};

} // namespace host
