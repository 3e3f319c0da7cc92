#pragma once

#include "platform/AudioSession.hpp"

#include <mutex>
#include <optional>
#include <vector>

namespace platform::sim {

// The simulated audio session: records every call and can fail at a chosen
// step. Calls are answered inside the call (as the platform's are), so it
// needs no runner.
//
// State: inactive, with no category, until calls succeed; a failed call
// changes nothing.
// Defaults: every call succeeds. Thread-safe.
class SimAudioSession final : public AudioSession {
public:
    // The error code of a scripted failure when the script gives none.
    static constexpr int scriptedFailureErrorCode = 1;

    // The calls, told apart as steps a script can fail.
    enum class Step { deactivate, setCategory, activate };

    // AudioSession.
    std::optional<AudioSessionError> setActive(bool active) override;
    std::optional<AudioSessionError> setCategory(AudioSessionCategory category, AudioSessionMode mode,
                                                 AudioSessionCategoryOptions options) override;

    // Scripting.

    // Every later call of `step` fails with `error` until failAt() names
    // another step or none (nullopt: every call succeeds again).
    void failAt(std::optional<Step> step,
                AudioSessionError error = {scriptedFailureErrorCode, "The audio session refused the change."});

    // Inspection.

    struct Category {
        AudioSessionCategory category;
        AudioSessionMode mode;
        AudioSessionCategoryOptions options;
        bool operator==(const Category&) const = default;
    };
    struct Call {
        Step step;
        // The arguments of a setCategory call; none for the others.
        std::optional<Category> category;
        // The error it answered; none when it succeeded.
        std::optional<AudioSessionError> error;
    };
    // Every call, oldest first, failed ones included.
    std::vector<Call> calls() const;
    // The steps of calls(), for comparing sequences.
    std::vector<Step> steps() const;
    bool isActive() const;
    // The category of the last successful setCategory; none before one.
    std::optional<Category> category() const;

private:
    std::optional<AudioSessionError> record(Step step, std::optional<Category> category);

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::optional<Step> failingStep_;
    AudioSessionError failure_;
    std::vector<Call> calls_;
    bool active_ = false;
    std::optional<Category> category_;
};

} // namespace platform::sim
