/*
 * Restores the speech reader's switch and rates from a key-value store at construction, speaks
 * displayed place text through the installed platform's synthesiser, and writes each setting
 * change back to the store at once. The store is optional: the helpers read a null store as empty
 * and skip writing to it. Platform services are looked up on each call rather than kept, so the
 * synthesiser or audio session installed at that moment is the one used.
 */
#include "OrvaneActions/utils/ContentReader.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/AudioSession.hpp"
#include "platform/Platform.hpp"

#include <cstdint>
#include <utility>
#include <variant>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/utils/ContentReader";

// A null store answers none for every key; this is how the constructor reads from a missing store.
std::optional<platform::KeyValue> storedValue(const std::shared_ptr<platform::KeyValueStore>& store, const char* key) {
    if (!store) return std::nullopt;
    return store->get(key);
}

// The number stored under `key` as a float, or none when no number is.
std::optional<float> storedRate(const std::shared_ptr<platform::KeyValueStore>& store, const char* key) {
    // A stored integer such as 2 restores as 2.0F, and a double is narrowed to float; a value of
    // any other kind gives none, so the caller's default applies.
    const auto value = storedValue(store, key);
    if (!value) return std::nullopt;
    if (const auto* real = std::get_if<double>(&*value)) return static_cast<float>(*real);
    if (const auto* integer = std::get_if<std::int64_t>(&*value)) return static_cast<float>(*integer);
    return std::nullopt;
}

// The installed platform's synthesiser and audio session, or null.
std::shared_ptr<platform::SpeechSynthesizer> installedSynthesizer() {
    const auto services = platform::installedServices();
    return services ? services->speech : nullptr;
}

std::shared_ptr<platform::AudioSession> installedAudioSession() {
    const auto services = platform::installedServices();
    return services ? services->audioSession : nullptr;
}

} // namespace

ContentReader::ContentReader(std::shared_ptr<platform::KeyValueStore> userDefaults)
    : userDefaults_(std::move(userDefaults)) {
    const auto stored = storedValue(userDefaults_, keyIsAccessibilityEnabled);
    const bool* enabled = stored ? std::get_if<bool>(&*stored) : nullptr;
    // The stored switch gates the whole restore: without a Boolean, even rates that are stored are
    // ignored and the defaults are used.
    if (!enabled) {
        isAccessibilityEnabled_ = defaultAccessibilityStatus;
        pitchRate_ = defaultPitchRate;
        speechRate_ = defaultSpeechRate;
        return;
    }
    isAccessibilityEnabled_ = *enabled;
    pitchRate_ = storedRate(userDefaults_, keyReaderPitch).value_or(defaultPitchRate);
    speechRate_ = storedRate(userDefaults_, keyReaderSpeech).value_or(defaultSpeechRate);
    // The audio session is prepared only when the restored switch is on; a stored false leaves it
    // as the platform has it.
    if (*enabled) initializeAudioSession();
}

void ContentReader::read(const std::shared_ptr<PlaceInformation>& placeInformation) {
    // This tests the in-memory switch, not the store, so another reader over the same store
    // turning speech on or off has no effect here.
    if (!isAccessibilityEnabled_.value_or(false)) return;
    if (!placeInformation) {
        GlobalLogger::shared().warning([] { return LogItems{"read) no content to read"}; }, kLogSource,
                                       "read(placeInformation:)", __LINE__);
        return;
    }
    // The utterance is kept before the synthesiser check, so utterance() reflects the last request
    // even when nothing could be spoken.
    utterance_ = platform::SpeechUtterance{placeInformation->getTextToSpeech(), speechRate_.value_or(defaultSpeechRate),
                                           pitchRate_.value_or(defaultPitchRate)};
    const auto synthesizer = installedSynthesizer();
    if (!synthesizer) {
        GlobalLogger::shared().warning(
            [] { return LogItems{"read) no speech synthesiser on this platform: nothing is read"}; }, kLogSource,
            "read(placeInformation:)", __LINE__);
        return;
    }
    synthesizer->speak(*utterance_);
}

void ContentReader::onPlaceContentDisplayed(const std::shared_ptr<PlaceInformation>& placeInformation) {
    read(placeInformation);
}

void ContentReader::initializeAudioSession() {
    const auto session = installedAudioSession();
    if (!session) {
        GlobalLogger::shared().warning(
            [] { return LogItems{"initializeAudioSession) no audio session on this platform"}; }, kLogSource,
            "initializeAudioSession()", __LINE__);
        return;
    }
    // Each step runs only when the one before returned no error, so `error` holds the first
    // failure, and that is what gets logged.
    auto error = session->setActive(false);
    if (!error) {
        error = session->setCategory(platform::AudioSessionCategory::playback, platform::AudioSessionMode::standard,
                                     platform::AudioSessionCategoryOptions{.mixWithOthers = true});
    }
    if (!error) error = session->setActive(true);
    if (!error) return;
    GlobalLogger::shared().error(
        [&] {
            return LogItems{"initializeAudioSession) initialization - error: ", error->text()};
        },
        kLogSource, "initializeAudioSession()", 71);
}

void ContentReader::enableAccessibility() {
    // The switch changes in memory before it is stored, so with a null store speech still turns on
    // for this reader.
    isAccessibilityEnabled_ = true;
    initializeAudioSession();
    storeSwitch(true);
}

void ContentReader::disableAccessibility() {
    isAccessibilityEnabled_ = false;
    storeSwitch(false);
}

void ContentReader::setSpeechRate(float speechRate) {
    // The in-memory rate changes even when there is no store to keep it.
    speechRate_ = speechRate;
    storeRate(keyReaderSpeech, speechRate);
}

void ContentReader::setPitchRate(float pitchRate) {
    pitchRate_ = pitchRate;
    storeRate(keyReaderPitch, pitchRate);
}

void ContentReader::storeSwitch(bool enabled) {
    if (!userDefaults_) return;
    userDefaults_->set(keyIsAccessibilityEnabled, enabled);
    userDefaults_->synchronize();
}

void ContentReader::storeRate(const char* key, float rate) {
    if (!userDefaults_) return;
    // Rates are written as doubles, which storedRate reads back through its double branch.
    userDefaults_->set(key, static_cast<double>(rate));
    userDefaults_->synchronize();
}

} // namespace orvane
