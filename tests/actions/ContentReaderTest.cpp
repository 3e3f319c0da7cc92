/*
 * Tests ContentReader. At construction it restores a speech switch and pitch and speech rates from
 * a key-value store, and it prepares the audio session when speech is on. It speaks each place
 * content's text-to-speech with the current rates. The simulated world records every audio session
 * step and every spoken utterance. Cases that must start clean build their own world and store.
 * Enabling, disabling and setting rates are expected to write to the store and synchronise it,
 * while restoring writes nothing.
 */
#include "OrvaneActions/utils/ContentReader.hpp"

#include "FilterTestSupport.hpp"
#include "platform/MemoryKeyValueStores.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestPlaceNotification;
using orvane::ContentReader;
using orvane::LogLevel;
using platform::SpeechUtterance;
using Step = platform::sim::SimAudioSession::Step;

// The source path expected on every log line the reader writes.
constexpr const char* kSource = "actions/OrvaneActions/utils/ContentReader";
// A full preparation is these three session calls, in this order.
const std::vector<Step> kPreparation{Step::deactivate, Step::setCategory, Step::activate};

// The uniq id is "content-" followed by the text, and the place id is always "place".
std::shared_ptr<TestPlaceNotification> content(const std::string& text) {
    auto placeContent = std::make_shared<TestPlaceNotification>("place", "content-" + text);
    placeContent->setTextToSpeech(text);
    return placeContent;
}

class ContentReaderTest : public ::testing::Test {
protected:
    // Complete preparations of the audio session: each ends by activating it.
    std::size_t preparations() {
        const auto steps = world.audioSession().steps();
        return static_cast<std::size_t>(std::count(steps.begin(), steps.end(), Step::activate));
    }

    platform::sim::World world;
    std::shared_ptr<platform::MemoryKeyValueStore> store = std::make_shared<platform::MemoryKeyValueStore>();
};

TEST_F(ContentReaderTest, RestoresItsSettingsFromTheStore) {
    // Each case lists the stored values, the settings a reader built on them should report, and
    // how many preparations it should make.
    struct Case {
        const char* label;
        std::map<std::string, platform::KeyValue> stored;
        bool enabled;
        float pitch;
        float rate;
        std::size_t prepared;
    };
    const std::string flag = ContentReader::keyIsAccessibilityEnabled;
    const std::string pitch = ContentReader::keyReaderPitch;
    const std::string speech = ContentReader::keyReaderSpeech;
    // Defaults are off, pitch 1.0 and speech rate 0.5. Only a stored true switch enables speech
    // and prepares the session. Rates are taken only when the switch is a stored Boolean, true or
    // false. An integer rate such as 2 reads as 2.0, and non-numeric rates fall back to the
    // defaults.
    const Case cases[] = {
        {"nothing stored", {}, false, 1.0F, 0.5F, 0},
        {"speech on, no rates", {{flag, true}}, true, 1.0F, 0.5F, 1},
        {"speech off, no rates", {{flag, false}}, false, 1.0F, 0.5F, 0},
        {"speech on, pitch only", {{flag, true}, {pitch, 1.25}}, true, 1.25F, 0.5F, 1},
        {"speech on, rate only", {{flag, true}, {speech, 0.75}}, true, 1.0F, 0.75F, 1},
        {"speech off, both rates", {{flag, false}, {pitch, 1.5}, {speech, 0.25}}, false, 1.5F, 0.25F, 0},
        {"a whole-number rate", {{flag, true}, {pitch, std::int64_t{2}}}, true, 2.0F, 0.5F, 1},
        {"rates without the switch", {{pitch, 1.5}, {speech, 0.25}}, false, 1.0F, 0.5F, 0},
        {"a switch that is no Boolean", {{flag, std::int64_t{1}}, {pitch, 1.5}}, false, 1.0F, 0.5F, 0},
        {"rates that are no numbers",
         {{flag, true}, {pitch, true}, {speech, std::string("fast")}},
         true,
         1.0F,
         0.5F,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Steps are counted on this case's own world, so earlier cases cannot add to them.
        platform::sim::World caseWorld;
        auto caseStore = std::make_shared<platform::MemoryKeyValueStore>();
        for (const auto& [key, value] : c.stored) caseStore->set(key, value);
        ContentReader reader(caseStore);
        EXPECT_EQ(reader.isAccessibilityEnabled(), std::optional(c.enabled));
        EXPECT_EQ(reader.pitchRate(), std::optional(c.pitch));
        EXPECT_EQ(reader.speechRate(), std::optional(c.rate));
        // Each preparation is three steps, so the expected count is 0 or 3.
        EXPECT_EQ(caseWorld.audioSession().steps().size(), 3 * c.prepared);
        EXPECT_EQ(reader.userDefaults(), caseStore);
        EXPECT_EQ(caseStore->synchronizeCount(), 0u) << "restoring writes nothing";
    }
}

TEST_F(ContentReaderTest, EnableAndDisableStoreTheSwitchForTheNextReader) {
    ContentReader reader(store);

    // Enabling prepares the session once, stores true and synchronises once.
    reader.enableAccessibility();
    EXPECT_EQ(reader.isAccessibilityEnabled(), std::optional(true));
    EXPECT_EQ(preparations(), 1u);
    EXPECT_EQ(store->get(ContentReader::keyIsAccessibilityEnabled), std::optional<platform::KeyValue>(true));
    EXPECT_EQ(store->synchronizeCount(), 1u);
    {
        // A reader built on the same store restores the switch and prepares the session again,
        // which makes a second preparation; the rates are defaults since none were stored.
        ContentReader restored(store);
        EXPECT_EQ(restored.isAccessibilityEnabled(), std::optional(true));
        EXPECT_EQ(restored.speechRate(), std::optional(0.5F));
        EXPECT_EQ(restored.pitchRate(), std::optional(1.0F));
        EXPECT_EQ(preparations(), 2u);
    }

    // Disabling stores false with a second synchronisation, and a reader restored from it makes no
    // preparation.
    reader.disableAccessibility();
    EXPECT_EQ(reader.isAccessibilityEnabled(), std::optional(false));
    EXPECT_EQ(preparations(), 2u) << "switching off leaves the audio session alone";
    EXPECT_EQ(store->get(ContentReader::keyIsAccessibilityEnabled), std::optional<platform::KeyValue>(false));
    EXPECT_EQ(store->synchronizeCount(), 2u);
    {
        ContentReader restored(store);
        EXPECT_EQ(restored.isAccessibilityEnabled(), std::optional(false));
        EXPECT_EQ(preparations(), 2u);
    }
}

TEST_F(ContentReaderTest, PreparesTheAudioSessionForPlaybackMixedWithOthers) {
    testsupport::ScopedLogCapture capture;
    ContentReader reader(store);
    reader.initializeAudioSession();

    // Deactivate comes first, then the category is set to playback in standard mode with mixing,
    // and the session ends active.
    EXPECT_EQ(world.audioSession().steps(), kPreparation);
    const auto category = world.audioSession().category();
    ASSERT_TRUE(category.has_value());
    EXPECT_EQ(category->category, platform::AudioSessionCategory::playback);
    EXPECT_EQ(category->mode, platform::AudioSessionMode::standard);
    EXPECT_TRUE(category->options.mixWithOthers);
    EXPECT_TRUE(world.audioSession().isActive());
    // A successful preparation logs nothing.
    EXPECT_TRUE(capture->entries().empty());
}

TEST_F(ContentReaderTest, TheFirstFailingSessionStepEndsThePreparationWithOneErrorLine) {
    struct Case {
        Step failing;
        std::vector<Step> steps; // the calls made, the failing one last
        bool activeAfter;
    };
    // A failing deactivate stops there, leaving the session active. A failing setCategory stops
    // after it, with the session inactive. A failing activate runs all three steps and leaves it
    // inactive.
    const Case cases[] = {
        {Step::deactivate, {Step::deactivate}, true},
        {Step::setCategory, {Step::deactivate, Step::setCategory}, false},
        {Step::activate, kPreparation, false},
    };
    const platform::AudioSessionError error{7, "The session is busy."};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failing));
        platform::sim::World caseWorld;
        auto& session = caseWorld.audioSession();
        ASSERT_FALSE(session.setActive(true)); // active, as a previous preparation left it
        session.failAt(c.failing, error);
        testsupport::ScopedLogCapture capture;
        auto caseStore = std::make_shared<platform::MemoryKeyValueStore>();
        caseStore->set(ContentReader::keyIsAccessibilityEnabled, true);

        ContentReader reader(caseStore); // speech on: prepares the session

        auto steps = session.steps();
        // Drops the activation made above, so only the reader's calls are compared.
        steps.erase(steps.begin());
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(session.isActive(), c.activeAfter) << "the session stays as the failing step left it";
        ASSERT_EQ(capture->entries().size(), 1u);
        const auto line = capture->entries().front();
        EXPECT_EQ(line.level, LogLevel::error);
        // The single error line is a fixed prefix plus the failing step's error text; the file,
        // function and line it records are pinned as well.
        EXPECT_EQ(line.message(), "initializeAudioSession) initialization - error: " + error.text());
        EXPECT_EQ(line.file, kSource);
        EXPECT_EQ(line.function, "initializeAudioSession()");
        EXPECT_EQ(line.line, 71);

        // Reading does not depend on the session.
        reader.read(content("still read"));
        // Even after a failed preparation, exactly one utterance is spoken.
        EXPECT_EQ(caseWorld.speech().speakCount(), 1u);
    }
}

TEST_F(ContentReaderTest, ReadsWithTheRestoredAndThenTheSetRates) {
    store->set(ContentReader::keyIsAccessibilityEnabled, true);
    store->set(ContentReader::keyReaderSpeech, 0.75);
    store->set(ContentReader::keyReaderPitch, 1.25);
    ContentReader reader(store);

    // The first utterance uses the restored rates, 0.75 for speech and 1.25 for pitch.
    reader.read(content("Welcome to the café"));
    const SpeechUtterance first{"Welcome to the café", 0.75F, 1.25F};
    EXPECT_EQ(reader.utterance(), std::optional(first));

    reader.setSpeechRate(0.3F);
    reader.setPitchRate(0.8F);
    // onPlaceContentDisplayed also reads, using the rates set just before, and markup in the text
    // is passed through unchanged.
    reader.onPlaceContentDisplayed(content("Second <b>text</b>"));
    const SpeechUtterance second{"Second <b>text</b>", 0.3F, 0.8F};
    EXPECT_EQ(reader.utterance(), std::optional(second));
    EXPECT_EQ(world.speech().spoken(), (std::vector<SpeechUtterance>{first, second})) << "in order, the text as given";

    // The set rates are stored for the next reader.
    EXPECT_EQ(store->synchronizeCount(), 2u);
    // Each setter synchronised once, giving two in all, and a new reader restores 0.3 and 0.8.
    ContentReader restored(store);
    EXPECT_EQ(restored.speechRate(), std::optional(0.3F));
    EXPECT_EQ(restored.pitchRate(), std::optional(0.8F));
}

TEST_F(ContentReaderTest, ReadsNothingWhileSpeechIsOff) {
    // With a fresh store speech is off, so this read speaks nothing. After enabling and then
    // disabling, a displayed content is not read either and no utterance is kept.
    ContentReader reader(store);
    reader.read(content("fresh store"));
    reader.enableAccessibility();
    reader.disableAccessibility();
    reader.onPlaceContentDisplayed(content("switched off"));
    EXPECT_EQ(world.speech().speakCount(), 0u);
    EXPECT_FALSE(reader.utterance().has_value());
}

TEST_F(ContentReaderTest, APlatformWithoutVoiceOrSessionIsAWarningEach) {
    // Copies the world's services without speech or an audio session and installs the copy, so the
    // reader built next sees neither.
    auto silent = std::make_shared<platform::Services>(*world.services());
    silent->speech = nullptr;
    silent->audioSession = nullptr;
    platform::install(silent);
    testsupport::ScopedLogCapture capture;
    ContentReader reader(store);

    reader.enableAccessibility();
    reader.read(content("unheard"));
    reader.read(nullptr);
    // Puts the world's own services back before the assertions.
    platform::install(world.services());

    EXPECT_EQ(world.speech().speakCount(), 0u);
    EXPECT_TRUE(world.audioSession().calls().empty());
    // The three calls above leave exactly three warning lines from the reader's source, while
    // neither simulated service was used.
    ASSERT_EQ(capture->entries().size(), 3u);
    for (const auto& line : capture->entries()) {
        EXPECT_EQ(line.level, LogLevel::warning);
        EXPECT_EQ(line.file, kSource);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
