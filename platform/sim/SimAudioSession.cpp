/*
 * A scriptable audio session in which both setters go through record(). Under the lock, record()
 * decides success from the scripted failing step, applies the change only on success and logs
 * every call with its arguments and outcome.
 */
#include "platform/sim/SimAudioSession.hpp"

#include <utility>

namespace platform::sim {

std::optional<AudioSessionError> SimAudioSession::setActive(bool active) {
    // true and false map to different steps, so a script can fail activation while deactivation
    // still succeeds.
    return record(active ? Step::activate : Step::deactivate, std::nullopt);
}

std::optional<AudioSessionError> SimAudioSession::setCategory(AudioSessionCategory category, AudioSessionMode mode,
                                                              AudioSessionCategoryOptions options) {
    return record(Step::setCategory, Category{category, mode, options});
}

std::optional<AudioSessionError> SimAudioSession::record(Step step, std::optional<Category> category) {
    std::lock_guard lock(mutex_);
    std::optional<AudioSessionError> error;
    // A failing step returns failure_ and changes neither active_ nor category_, yet the call is
    // still logged. After failAt(activate), setActive(true) answers the error and isActive() stays
    // false.
    if (failingStep_ == step) {
        error = failure_;
    } else if (step == Step::setCategory) {
        category_ = category;
    } else {
        active_ = step == Step::activate;
    }
    calls_.push_back(Call{step, std::move(category), error});
    return error;
}

void SimAudioSession::failAt(std::optional<Step> step, AudioSessionError error) {
    std::lock_guard lock(mutex_);
    failingStep_ = step;
    failure_ = std::move(error);
}

std::vector<SimAudioSession::Call> SimAudioSession::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<SimAudioSession::Step> SimAudioSession::steps() const {
    std::lock_guard lock(mutex_);
    std::vector<Step> steps;
    steps.reserve(calls_.size());
    for (const auto& call : calls_) steps.push_back(call.step);
    return steps;
}

bool SimAudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::optional<SimAudioSession::Category> SimAudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

} // namespace platform::sim
