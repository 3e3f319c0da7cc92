/*
 * Checks WavRecording, which collects 16-bit samples after a 44-byte header, up to a sample bound
 * given to its constructor. The first test counts buffer moves over many small appends and reads
 * back the stored sample bytes. The second shows that an append past the bound is refused whole
 * and leaves a lasting overflow state, while finish still writes what was kept.
 */
#include "platform/linux/WavRecording.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::linuxos::WavRecording;

TEST(WavRecordingTest, SamplesAppendedAFewAtATimeAreCopiedAFewTimesInAll) {
    // espeak-ng hands samples over in small pieces: a buffer grown to the
    // exact size at each piece copies everything so far every time.
    WavRecording recording(1'000'000);
    const std::vector<short> piece{1, -2, 3, -4};
    std::size_t reallocations = 0;
    const char* data = recording.bytes().data();
    for (int k = 0; k < 50'000; ++k) {
        ASSERT_TRUE(recording.append(piece.data(), piece.size()));
        if (recording.bytes().data() != data) ++reallocations;
        data = recording.bytes().data();
    }
    EXPECT_EQ(recording.sampleCount(), 200'000u);
    // 50,000 appends of 4 samples make 200,000 samples; at most 30 moves allows growth by a factor
    // but not growth to the exact size, which would move on every append.
    EXPECT_LE(reallocations, 30u);
    const auto& bytes = recording.bytes();
    // Byte 44 is the first sample byte after the header. 1 is stored as 01 00; -2 is 0xFFFE,
    // stored as FE at 46 and FF at 47.
    EXPECT_EQ(static_cast<unsigned char>(bytes[44]), 1u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[46]), 0xFEu) << "little-endian 16-bit samples";
    EXPECT_EQ(static_cast<unsigned char>(bytes[47]), 0xFFu);
}

TEST(WavRecordingTest, AnAppendPastTheBoundAddsNothingAndTheRecordingStaysRefused) {
    WavRecording recording(10);
    const std::vector<short> samples(6, 7);
    EXPECT_TRUE(recording.append(samples.data(), 6));
    EXPECT_TRUE(recording.append(samples.data(), 4)) << "exactly the bound";
    // The 10 samples already kept fill the bound of 10, so this one is refused and nothing of it
    // is added.
    EXPECT_FALSE(recording.append(samples.data(), 1));
    EXPECT_TRUE(recording.overflowed());
    EXPECT_EQ(recording.sampleCount(), 10u);
    EXPECT_FALSE(recording.append(samples.data(), 0)) << "refused for good";
    const auto& file = recording.finish(22050);
    // 44 header bytes plus the 10 kept samples at 2 bytes each give 64, whatever was refused.
    EXPECT_EQ(file.size(), 44u + 20u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
