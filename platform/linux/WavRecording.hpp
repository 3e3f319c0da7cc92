#pragma once

#include <cstddef>
#include <vector>

namespace platform::linuxos {

// The samples of one utterance on their way to a WAV file (16-bit mono PCM
// behind the 44-byte RIFF header), held in memory up to a bound.
//
// The buffer grows geometrically, so appending n samples a few at a time
// copies O(n) bytes in all. An append that would take the recording past
// `maximumSamples` adds nothing and answers false; so does every later one.
class WavRecording {
public:
    explicit WavRecording(std::size_t maximumSamples);

    // Answers false, adding nothing, when `count` more samples go past the bound.
    bool append(const short* samples, std::size_t count);
    bool overflowed() const { return overflowed_; }
    std::size_t sampleCount() const { return (bytes_.size() - kHeaderSize) / 2; }

    // The whole file, its header filled for `sampleRate`.
    const std::vector<char>& finish(int sampleRate);
    // The bytes as they are (the header is filled by finish()).
    const std::vector<char>& bytes() const { return bytes_; }

private:
    static constexpr std::size_t kHeaderSize = 44;

    std::size_t maximumSamples_;
    std::vector<char> bytes_;
    bool overflowed_ = false;
};

} // namespace platform::linuxos
