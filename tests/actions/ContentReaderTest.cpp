#include "OrvaneActions/utils/ContentReader.hpp"

#include "platform/MemoryKeyValueStores.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using orvane::ContentReader;
using orvane::LogLevel;

constexpr const char* kSource = "actions/OrvaneActions/utils/ContentReader";

// Counts the preparations of the audio session and answers as told.
struct AudioSession {
    int prepared = 0;
    bool succeeds = true;
    ContentReader::AudioSessionPreparer preparer() {
        return [this] {
            ++prepared;
            return succeeds;
        };
    }
};

TEST(ContentReaderTest, RestoresItsSettingsFromTheStore) {
    struct Case {
        const char* label;
        std::map<std::string, platform::KeyValue> stored;
        bool enabled;
        float pitch;
        float rate;
        int prepared;
    };
    const std::string flag = ContentReader::keyIsAccessibilityEnabled;
    const std::string pitch = ContentReader::keyReaderPitch;
    const std::string speech = ContentReader::keyReaderSpeech;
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
        auto store = std::make_shared<platform::MemoryKeyValueStore>();
        for (const auto& [key, value] : c.stored) store->set(key, value);
        AudioSession audio;
        ContentReader reader(store, audio.preparer());
        EXPECT_EQ(reader.isAccessibilityEnabled(), std::optional(c.enabled));
        EXPECT_EQ(reader.pitchRate(), std::optional(c.pitch));
        EXPECT_EQ(reader.speechRate(), std::optional(c.rate));
        EXPECT_EQ(audio.prepared, c.prepared);
        EXPECT_EQ(reader.userDefaults(), store);
        EXPECT_EQ(store->synchronizeCount(), 0u) << "restoring writes nothing";
    }
}

TEST(ContentReaderTest, EnableAndDisableStoreTheSwitchForTheNextReader) {
    auto store = std::make_shared<platform::MemoryKeyValueStore>();
    AudioSession audio;
    ContentReader reader(store, audio.preparer());

    reader.enableAccessibility();
    EXPECT_EQ(reader.isAccessibilityEnabled(), std::optional(true));
    EXPECT_EQ(audio.prepared, 1);
    EXPECT_EQ(store->get(ContentReader::keyIsAccessibilityEnabled), std::optional<platform::KeyValue>(true));
    EXPECT_EQ(store->synchronizeCount(), 1u);
    {
        AudioSession next;
        ContentReader restored(store, next.preparer());
        EXPECT_EQ(restored.isAccessibilityEnabled(), std::optional(true));
        EXPECT_EQ(restored.speechRate(), std::optional(0.5F));
        EXPECT_EQ(restored.pitchRate(), std::optional(1.0F));
        EXPECT_EQ(next.prepared, 1);
    }

    reader.disableAccessibility();
    EXPECT_EQ(reader.isAccessibilityEnabled(), std::optional(false));
    EXPECT_EQ(audio.prepared, 1) << "switching off leaves the audio session alone";
    EXPECT_EQ(store->get(ContentReader::keyIsAccessibilityEnabled), std::optional<platform::KeyValue>(false));
    EXPECT_EQ(store->synchronizeCount(), 2u);
    {
        AudioSession next;
        ContentReader restored(store, next.preparer());
        EXPECT_EQ(restored.isAccessibilityEnabled(), std::optional(false));
        EXPECT_EQ(next.prepared, 0);
    }

    // A preparer set later serves the next enable.
    AudioSession replacement;
    reader.setAudioSessionPreparer(replacement.preparer());
    reader.enableAccessibility();
    EXPECT_EQ(replacement.prepared, 1);
    EXPECT_EQ(audio.prepared, 1);
}

TEST(ContentReaderTest, AnAudioSessionThatCannotBePreparedIsOneErrorLine) {
    testsupport::ScopedLogCapture capture;
    auto store = std::make_shared<platform::MemoryKeyValueStore>();
    store->set(ContentReader::keyIsAccessibilityEnabled, true);
    AudioSession audio;
    audio.succeeds = false;
    ContentReader reader(store, audio.preparer());
    EXPECT_EQ(reader.isAccessibilityEnabled(), std::optional(true));
    ASSERT_EQ(capture->entries().size(), 1u);
    const auto line = capture->entries().front();
    EXPECT_EQ(line.level, LogLevel::error);
    EXPECT_EQ(line.file, kSource);
    EXPECT_EQ(line.function, "initializeAudioSession()");
    EXPECT_NE(line.message().find("initializeAudioSession) initialization - error: "), std::string::npos);

    audio.succeeds = true;
    reader.initializeAudioSession();
    EXPECT_EQ(audio.prepared, 2);
    EXPECT_EQ(capture->entries().size(), 1u);
}

} // namespace
