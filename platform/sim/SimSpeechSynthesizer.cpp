/*
 * Records utterances in one vector under a mutex: speak appends by move, spoken answers a copy of
 * the whole list, and clear empties it.
 */
#include "platform/sim/SimSpeechSynthesizer.hpp"

#include <utility>

namespace platform::sim {

void SimSpeechSynthesizer::speak(SpeechUtterance utterance) {
    std::lock_guard lock(mutex_);
    spoken_.push_back(std::move(utterance));
}

std::vector<SpeechUtterance> SimSpeechSynthesizer::spoken() const {
    std::lock_guard lock(mutex_);
    return spoken_;
}

// The count is the vector's size, so clear also brings it back to zero.
std::size_t SimSpeechSynthesizer::speakCount() const {
    std::lock_guard lock(mutex_);
    return spoken_.size();
}

void SimSpeechSynthesizer::clear() {
    std::lock_guard lock(mutex_);
    spoken_.clear();
}

} // namespace platform::sim
