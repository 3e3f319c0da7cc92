#pragma once

#include <string>

namespace platform {

// One text to speak and how to speak it.
struct SpeechUtterance {
    // The platform's scale of speaking rates: slowest, usual and fastest.
    static constexpr float minimumSpeechRate = 0.0F;
    static constexpr float defaultSpeechRate = 0.5F;
    static constexpr float maximumSpeechRate = 1.0F;
    static constexpr float defaultPitchMultiplier = 1.0F;

    // Plain text (UTF-8): never read as markup or as phoneme codes.
    std::string text;
    // On the scale above; a synthesiser clamps a value outside it.
    float rate = defaultSpeechRate;
    // 1 is the voice's own pitch; lower is deeper, higher is higher.
    float pitchMultiplier = defaultPitchMultiplier;

    bool operator==(const SpeechUtterance&) const = default;
};

// Speaks utterances, one after another.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    // Queues `utterance` behind the ones not spoken yet and returns without
    // waiting for it: utterances are spoken in the order of the calls, never
    // over each other. An utterance that cannot be spoken is dropped (the
    // synthesiser says why in its own log); nothing is answered to the caller.
    // Thread-safe.
    virtual void speak(SpeechUtterance utterance) = 0;
};

} // namespace platform
