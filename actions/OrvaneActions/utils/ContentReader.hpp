#pragma once

#include "OrvaneActions/model/PlaceResult.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/SpeechSynthesizer.hpp"

#include <memory>
#include <optional>

namespace orvane {

// The speech reader of displayed place contents. Its switch and its two rates
// persist in the key-value store it is built over; two readers over one store
// share what is stored, not their in-memory switch.
//
// No queue and no lock: use one reader from one thread at a time.
class ContentReader : public PlaceResult {
public:
    static constexpr const char* keyIsAccessibilityEnabled = "com.tandrel.actions.utils.isAccessibilityEnabled";
    static constexpr const char* keyReaderPitch = "com.tandrel.actions.utils.readerPitchRate";
    static constexpr const char* keyReaderSpeech = "com.tandrel.actions.utils.readerSpeechRate";
    static constexpr bool defaultAccessibilityStatus = false;
    static constexpr float defaultPitchRate = 1.0F;
    // The platform's default speech rate.
    static constexpr float defaultSpeechRate = platform::SpeechUtterance::defaultSpeechRate;

    // Restores the settings from `userDefaults`. When it holds a Boolean under
    // keyIsAccessibilityEnabled, the switch takes it, each rate takes the
    // number stored under its key or its default when none is, and the audio
    // session is prepared when the switch is on. Otherwise speech is off with
    // the default rates and the audio session is left alone. Never fails; a
    // null store is read as empty and written to nowhere.
    explicit ContentReader(std::shared_ptr<platform::KeyValueStore> userDefaults);

    // Reads the content's text aloud when speech is on: a new utterance of
    // getTextToSpeech() at speechRate() and pitchRate() replaces utterance()
    // and goes to the installed platform's synthesiser, which speaks it after
    // those it was given before. With no synthesiser installed, one warning
    // and nothing is spoken. Speech off, or a null content (one warning):
    // nothing happens.
    void read(const std::shared_ptr<PlaceInformation>& placeInformation);
    // Prepares the installed platform's audio session for playback, in three
    // steps: deactivate it; set the category playback, default mode, mixing
    // with others; activate it. The first step that fails ends them with one
    // error line naming its error. With no audio session installed, one
    // warning.
    void initializeAudioSession();
    // Speech on (and the audio session prepared), stored and synchronised.
    void enableAccessibility();
    // Speech off, stored and synchronised; the audio session is left alone.
    void disableAccessibility();
    // The rate of later utterances, on the platform's scale; stored under
    // keyReaderSpeech and synchronised.
    void setSpeechRate(float speechRate);
    // The pitch multiplier of later utterances; stored under keyReaderPitch
    // and synchronised.
    void setPitchRate(float pitchRate);

    // Does what read() does.
    void onPlaceContentDisplayed(const std::shared_ptr<PlaceInformation>& placeInformation) override;

    const std::shared_ptr<platform::KeyValueStore>& userDefaults() const { return userDefaults_; }
    // Set by the constructor, never empty.
    std::optional<bool> isAccessibilityEnabled() const { return isAccessibilityEnabled_; }
    std::optional<float> speechRate() const { return speechRate_; }
    std::optional<float> pitchRate() const { return pitchRate_; }
    // The last utterance made by read(); none before.
    const std::optional<platform::SpeechUtterance>& utterance() const { return utterance_; }

private:
    void storeSwitch(bool enabled);
    void storeRate(const char* key, float rate);

    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    std::optional<bool> isAccessibilityEnabled_;
    std::optional<float> speechRate_;
    std::optional<float> pitchRate_;
    std::optional<platform::SpeechUtterance> utterance_;
};

} // namespace orvane
