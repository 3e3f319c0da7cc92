#include "OrvaneActions/utils/ContentReader.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

#include <cstdint>
#include <utility>
#include <variant>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/utils/ContentReader";

ContentReader::AudioSessionPreparer orDefault(ContentReader::AudioSessionPreparer preparer) {
    if (preparer) return preparer;
    return [] { return true; };
}

std::optional<platform::KeyValue> read(const std::shared_ptr<platform::KeyValueStore>& store, const char* key) {
    if (!store) return std::nullopt;
    return store->get(key);
}

// The number stored under `key` as a float, or none when no number is.
std::optional<float> storedRate(const std::shared_ptr<platform::KeyValueStore>& store, const char* key) {
    const auto value = read(store, key);
    if (!value) return std::nullopt;
    if (const auto* real = std::get_if<double>(&*value)) return static_cast<float>(*real);
    if (const auto* integer = std::get_if<std::int64_t>(&*value)) return static_cast<float>(*integer);
    return std::nullopt;
}

} // namespace

ContentReader::ContentReader(std::shared_ptr<platform::KeyValueStore> userDefaults,
                             AudioSessionPreparer audioSessionPreparer)
    : userDefaults_(std::move(userDefaults)), audioSessionPreparer_(orDefault(std::move(audioSessionPreparer))) {
    const auto stored = read(userDefaults_, keyIsAccessibilityEnabled);
    const bool* enabled = stored ? std::get_if<bool>(&*stored) : nullptr;
    if (!enabled) {
        isAccessibilityEnabled_ = defaultAccessibilityStatus;
        pitchRate_ = defaultPitchRate;
        speechRate_ = defaultSpeechRate;
        return;
    }
    isAccessibilityEnabled_ = *enabled;
    pitchRate_ = storedRate(userDefaults_, keyReaderPitch).value_or(defaultPitchRate);
    speechRate_ = storedRate(userDefaults_, keyReaderSpeech).value_or(defaultSpeechRate);
    if (*enabled) initializeAudioSession();
}

void ContentReader::setAudioSessionPreparer(AudioSessionPreparer audioSessionPreparer) {
    audioSessionPreparer_ = orDefault(std::move(audioSessionPreparer));
}

void ContentReader::initializeAudioSession() {
    if (audioSessionPreparer_()) return;
    GlobalLogger::shared().error(
        [] {
            return LogItems{"initializeAudioSession) initialization - error: the audio session could not be prepared"};
        },
        kLogSource, "initializeAudioSession()", __LINE__);
}

void ContentReader::enableAccessibility() {
    isAccessibilityEnabled_ = true;
    initializeAudioSession();
    storeSwitch(true);
}

void ContentReader::disableAccessibility() {
    isAccessibilityEnabled_ = false;
    storeSwitch(false);
}

void ContentReader::onPlaceContentDisplayed(const std::shared_ptr<PlaceInformation>&) {}

void ContentReader::storeSwitch(bool enabled) {
    if (!userDefaults_) return;
    userDefaults_->set(keyIsAccessibilityEnabled, enabled);
    userDefaults_->synchronize();
}

} // namespace orvane
