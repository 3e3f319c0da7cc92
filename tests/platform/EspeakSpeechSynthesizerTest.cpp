/*
 * Checks the espeak-ng synthesiser on Linux: how it maps a rate and a pitch multiplier onto
 * espeak-ng's scales, and what its WAV-file output writes. The WAV tests wait on the class's
 * static waitUntilIdleForTesting before reading the output folder, and skip when no voice data is
 * found. Each RIFF header field is checked at its fixed offset within the first 44 bytes. The
 * death test runs its failure cases in child processes, because espeak-ng is set up once per
 * process and the first output mode sticks.
 */
#include "platform/linux/EspeakSpeechSynthesizer.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::SpeechUtterance;
using platform::linuxos::EspeakSpeechSynthesizer;
using platform::linuxos::SpeechOutput;

// Real synthesis of a sentence takes well under a second; the bound only
// keeps a broken worker from hanging the run.
constexpr double kWaitSeconds = 60;

// Whether espeak-ng's voice data is where this system's package puts it (or
// where ESPEAK_DATA_PATH points).
bool voiceDataInstalled() {
    // Candidates in order: the folder ESPEAK_DATA_PATH names (when set and non-empty), one under
    // each entry directly inside /usr/lib, then the shared location; the first complete one wins.
    std::vector<fs::path> folders;
    if (const char* path = std::getenv("ESPEAK_DATA_PATH"); path && *path) {
        folders.push_back(fs::path(path) / "espeak-ng-data");
    }
    // Passing an error_code keeps a missing /usr/lib or an unreadable candidate from throwing: the
    // iteration is then simply empty and the checks read false.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib", error)) {
        folders.push_back(entry.path() / "espeak-ng-data");
    }
    folders.push_back("/usr/share/espeak-ng-data");
    for (const auto& folder : folders) {
        // A folder counts only if it has both a regular phontab file and a voices directory; an
        // empty espeak-ng-data folder, as the death test builds, does not.
        if (fs::is_regular_file(folder / "phontab", error) && fs::is_directory(folder / "voices", error)) return true;
    }
    return false;
}

std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t littleEndian(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    // Walks from the highest byte down, shifting each in, so the first byte ends lowest: bytes
    // 0x10 0x00 read as 16. There is no bounds check; callers first assert the file holds at least
    // 44 bytes.
    for (int k = size - 1; k >= 0; --k) value = (value << 8) | bytes[at + static_cast<std::size_t>(k)];
    return value;
}

std::string tag(const std::vector<unsigned char>& bytes, std::size_t at) {
    // The four bytes at `at` as text, for chunk tags such as "RIFF" and "fmt ".
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)};
}

TEST(EspeakSpeechSynthesizerTest, RatesAndPitchesMapOntoEspeakNgScales) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Rate {
        float rate;
        int words;
    };
    // The rate is piecewise linear, 80 at 0, 175 at 0.5 and 450 at 1, rounded: 0.25 gives 127.5,
    // so 128; 0.75 gives 312.5, so 313. Out-of-range values clamp, and NaN falls back to the 0.5
    // value.
    for (const Rate c : {Rate{0.0F, 80}, Rate{0.25F, 128}, Rate{0.5F, 175}, Rate{0.75F, 313}, Rate{1.0F, 450},
                         Rate{-0.5F, 80}, Rate{3.0F, 450}, Rate{infinity, 450}, Rate{nan, 175}}) {
        EXPECT_EQ(EspeakSpeechSynthesizer::wordsPerMinute(c.rate), c.words) << "rate " << c.rate;
    }
    struct Pitch {
        float multiplier;
        int pitch;
    };
    // The pitch is 50 times the multiplier, clamped to 0–100, so 2.5 still gives 100 and -1 gives
    // 0; NaN gives the neutral 50.
    for (const Pitch c : {Pitch{1.0F, 50}, Pitch{0.5F, 25}, Pitch{1.5F, 75}, Pitch{2.0F, 100}, Pitch{2.5F, 100},
                          Pitch{0.0F, 0}, Pitch{-1.0F, 0}, Pitch{nan, 50}}) {
        EXPECT_EQ(EspeakSpeechSynthesizer::pitch(c.multiplier), c.pitch) << "multiplier " << c.multiplier;
    }
}

// One WAV file per utterance, in the order spoken, each a whole RIFF file
// whose length follows the rate it was given.
TEST(EspeakSpeechSynthesizerTest, WritesOneWavFilePerUtteranceInOrder) {
    if (!voiceDataInstalled()) GTEST_SKIP() << "espeak-ng's voice data is not installed";
    testsupport::TemporaryFolder folder("orvane-speech-");
    ASSERT_FALSE(folder.path().empty());
    // The folder does not exist yet, so the test also proves the synthesiser creates it.
    const fs::path wavFolder = folder.path() / "speech"; // made by the synthesiser
    {
        EspeakSpeechSynthesizer synthesizer(SpeechOutput::wavFiles(wavFolder));
        const std::string text = "Welcome to the shop on the corner. Today the bread is fresh.";
        // The same text at the slowest and the fastest rate, so the two files differ only in
        // length.
        synthesizer.speak(SpeechUtterance{text, 0.0F, 1.0F});
        synthesizer.speak(SpeechUtterance{text, 1.0F, 1.0F});
        // Waiting happens inside the block, before the synthesiser is destroyed, so destruction
        // cannot cut the work short.
        ASSERT_TRUE(EspeakSpeechSynthesizer::waitUntilIdleForTesting(kWaitSeconds));
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(wavFolder)) files.push_back(entry.path());
    // File names sort in the order the utterances were spoken, so files[0] is the slow one.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u) << "one file per utterance, no temporary left";
    std::vector<std::uint32_t> dataSizes;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(file.extension(), ".wav");
        const auto bytes = readBytes(file);
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(tag(bytes, 0), "RIFF");
        // The RIFF size counts everything after its own 8-byte header.
        EXPECT_EQ(littleEndian(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(tag(bytes, 8), "WAVE");
        EXPECT_EQ(tag(bytes, 12), "fmt ");
        EXPECT_EQ(littleEndian(bytes, 16, 4), 16u);
        EXPECT_EQ(littleEndian(bytes, 20, 2), 1u) << "PCM";
        EXPECT_EQ(littleEndian(bytes, 22, 2), 1u) << "mono";
        const auto sampleRate = littleEndian(bytes, 24, 4);
        EXPECT_GE(sampleRate, 8000u);
        // The byte rate is two bytes per mono 16-bit sample, and block align and bits per sample
        // below agree with that.
        EXPECT_EQ(littleEndian(bytes, 28, 4), sampleRate * 2);
        EXPECT_EQ(littleEndian(bytes, 32, 2), 2u);
        EXPECT_EQ(littleEndian(bytes, 34, 2), 16u);
        EXPECT_EQ(tag(bytes, 36), "data");
        // The data chunk runs to the end of the file: nothing follows it.
        EXPECT_EQ(littleEndian(bytes, 40, 4), bytes.size() - 44);
        // More than a second of sound, not silence.
        EXPECT_GT(bytes.size() - 44, 2 * sampleRate);
        bool sound = false;
        // Any non-zero 16-bit sample counts as sound; `k + 1 < size` keeps the pair read inside
        // the file.
        for (std::size_t k = 44; k + 1 < bytes.size() && !sound; k += 2) sound = littleEndian(bytes, k, 2) != 0;
        EXPECT_TRUE(sound);
        dataSizes.push_back(littleEndian(bytes, 40, 4));
    }
    ASSERT_EQ(dataSizes.size(), 2u);
    // At 80 against 450 words per minute the slow recording must be more than twice the length of
    // the fast one.
    EXPECT_GT(dataSizes[0], 2 * dataSizes[1]) << "the slowest rate first, then the fastest";
}

TEST(EspeakSpeechSynthesizerTest, AnUtteranceLongerThanAWavFileHoldsIsRefusedWholeWithALine) {
    if (!voiceDataInstalled()) GTEST_SKIP() << "espeak-ng's voice data is not installed";
    testsupport::TemporaryFolder folder("orvane-speech-");
    ASSERT_FALSE(folder.path().empty());
    const fs::path wavFolder = folder.path() / "speech";
    ::testing::internal::CaptureStderr();
    bool idle = false;
    {
        // The second argument caps a WAV file at 1 s, as the expected error line reports, so the
        // long sentence cannot fit.
        EspeakSpeechSynthesizer synthesizer(SpeechOutput::wavFiles(wavFolder, 1));
        synthesizer.speak(SpeechUtterance{"Welcome to the shop on the corner. Today the bread is fresh.", 0.0F, 1.0F});
        synthesizer.speak(SpeechUtterance{"Hi", 1.0F, 1.0F});
        // The result is saved and checked only after stderr capture ends, so a failed wait cannot
        // leave capture running.
        idle = EspeakSpeechSynthesizer::waitUntilIdleForTesting(kWaitSeconds);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(idle);
    // Exactly one line: the long utterance is dropped whole and the short one after it is still
    // spoken.
    EXPECT_EQ(errors, "ERROR platform/linux/EspeakSpeechSynthesizer - an utterance was dropped: its audio is longer "
                      "than 1 s, the longest a WAV file holds\n");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(wavFolder)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << "the short utterance only";
    // The kept file stays under the header plus 2 × 22050 data bytes.
    EXPECT_LT(readBytes(files[0]).size(), 44u + 2 * 22050u);
}

// Runs in a process of its own: espeak-ng is set up once per process.
TEST(EspeakSpeechSynthesizerDeathTest, FailuresAreLinesOnStandardErrorNeverACrash) {
    // The threadsafe style runs each death-test body in a freshly started process, so each case
    // sets up espeak-ng anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TemporaryFolder folder("orvane-speech-");
    ASSERT_FALSE(folder.path().empty());

    // Voice data missing: one error line, then a line per dropped utterance.
    const fs::path emptyData = folder.path() / "empty";
    // An espeak-ng-data folder with no phontab or voices, so initialisation fails while the path
    // still exists.
    fs::create_directories(emptyData / "espeak-ng-data");
    EXPECT_EXIT(
        {
            ::setenv("ESPEAK_DATA_PATH", emptyData.c_str(), 1);
            EspeakSpeechSynthesizer synthesizer(SpeechOutput::wavFiles(folder.path() / "speech"));
            synthesizer.speak(SpeechUtterance{"one"});
            synthesizer.speak(SpeechUtterance{"two"});
            const bool idle = EspeakSpeechSynthesizer::waitUntilIdleForTesting(kWaitSeconds);
            const bool nothingWritten = !fs::exists(folder.path() / "speech");
            fs::remove_all(folder.path()); // exit() skips the folder's destructor
            std::exit(idle && nothingWritten ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "ERROR platform/linux/EspeakSpeechSynthesizer - espeak-ng could not be initialised[^\n]*\n"
        "WARNING platform/linux/EspeakSpeechSynthesizer - an utterance was dropped[^\n]*\n"
        "WARNING platform/linux/EspeakSpeechSynthesizer - an utterance was dropped");

    // Checked only here, so the missing-data case above runs even where no voice data is
    // installed.
    if (!voiceDataInstalled()) GTEST_SKIP() << "espeak-ng's voice data is not installed";
    // Set up for WAV files, the process drops utterances meant for playback.
    EXPECT_EXIT(
        {
            EspeakSpeechSynthesizer files(SpeechOutput::wavFiles(folder.path() / "speech"));
            EspeakSpeechSynthesizer speaker(SpeechOutput::playback());
            files.speak(SpeechUtterance{"one"});
            speaker.speak(SpeechUtterance{"two"});
            const bool idle = EspeakSpeechSynthesizer::waitUntilIdleForTesting(kWaitSeconds);
            fs::remove_all(folder.path()); // exit() skips the folder's destructor
            std::exit(idle ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "ERROR platform/linux/EspeakSpeechSynthesizer - an utterance was dropped: "
        "espeak-ng runs for WAV files in this process and cannot switch");
}

} // namespace

} // namespace ORVANE_UNITY_ID
