#pragma once

#include "OrvaneActions/model/PlaceResult.hpp"
#include "platform/KeyValueStore.hpp"

#include <functional>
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
    static constexpr float defaultSpeechRate = 0.5F;

    // Prepares the audio session for speech; answers whether it could.
    using AudioSessionPreparer = std::function<bool()>;

    // Restores the settings from `userDefaults`. When it holds a Boolean under
    // keyIsAccessibilityEnabled, the switch takes it, each rate takes the
    // number stored under its key or its default when none is, and the audio
    // session is prepared when the switch is on. Otherwise speech is off with
    // the default rates and the audio session is left alone.
    // `audioSessionPreparer` prepares the audio session (empty: one that does
    // nothing and succeeds). Never fails; a null store is read as empty and
    // written to nowhere.
    explicit ContentReader(std::shared_ptr<platform::KeyValueStore> userDefaults,
                           AudioSessionPreparer audioSessionPreparer = {});

    // Replaces what prepares the audio session (empty: does nothing, succeeds).
    void setAudioSessionPreparer(AudioSessionPreparer audioSessionPreparer);

    // Prepares the audio session; on failure one error line.
    void initializeAudioSession();
    // Speech on (and the audio session prepared), stored and synchronised.
    void enableAccessibility();
    // Speech off, stored and synchronised; the audio session is left alone.
    void disableAccessibility();

    // Reads nothing aloud yet.
    void onPlaceContentDisplayed(const std::shared_ptr<PlaceInformation>& placeInformation) override;

    const std::shared_ptr<platform::KeyValueStore>& userDefaults() const { return userDefaults_; }
    // Set by the constructor, never empty.
    std::optional<bool> isAccessibilityEnabled() const { return isAccessibilityEnabled_; }
    std::optional<float> speechRate() const { return speechRate_; }
    std::optional<float> pitchRate() const { return pitchRate_; }

private:
    void storeSwitch(bool enabled);

    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    AudioSessionPreparer audioSessionPreparer_;
    std::optional<bool> isAccessibilityEnabled_;
    std::optional<float> speechRate_;
    std::optional<float> pitchRate_;
};

} // namespace orvane
