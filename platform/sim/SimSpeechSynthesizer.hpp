#pragma once

#include "platform/SpeechSynthesizer.hpp"

#include <cstddef>
#include <mutex>
#include <vector>

namespace platform::sim {

// The simulated synthesiser: records every utterance it is asked to speak,
// in order, and speaks nothing. It answers nothing, so it needs no runner.
// Thread-safe.
class SimSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // SpeechSynthesizer: records `utterance` as it was given (text, rate and
    // pitch multiplier, unclamped).
    void speak(SpeechUtterance utterance) override;

    // Inspection.

    // Every utterance handed to speak(), oldest first.
    std::vector<SpeechUtterance> spoken() const;
    std::size_t speakCount() const;
    // Forgets what was spoken.
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<SpeechUtterance> spoken_; // guarded by mutex_
};

} // namespace platform::sim
