/*
 * Builds a 16-bit mono PCM WAV file in one byte vector. The constructor reserves the 44 header
 * bytes, append() adds samples after them, and finish() writes the RIFF header over those first
 * bytes from the current data size and the rate. finish() may be called again; it rewrites the
 * header from the size at that moment.
 */
#include "platform/linux/WavRecording.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::linuxos {
namespace {

// Writes the low `size` bytes of value, least significant first: 0x12345678 with size 4 gives 78
// 56 34 12.
void putLittleEndian(std::vector<char>& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int k = 0; k < size; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

void putTag(std::vector<char>& bytes, std::size_t at, const char (&tag)[5]) {
    // Only the four letters are copied, not the terminating NUL.
    std::copy(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

// The cap is (4294967295 - 44) / 2 = 2147483625 samples, so 44 + 2 * samples always fits the
// 32-bit size fields.
WavRecording::WavRecording(std::size_t maximumSamples)
    // The RIFF sizes are 32-bit: no bound lets the file pass them.
    : maximumSamples_(
          std::min<std::size_t>(maximumSamples, (std::numeric_limits<std::uint32_t>::max() - kHeaderSize) / 2)),
      bytes_(kHeaderSize) {}

bool WavRecording::append(const short* samples, std::size_t count) {
    if (overflowed_) return false;
    // Compared as a remainder so that sampleCount() + count cannot overflow; once set, overflowed_
    // makes every later call refuse.
    if (count > maximumSamples_ - sampleCount()) {
        overflowed_ = true;
        return false;
    }
    const std::size_t at = bytes_.size();
    const std::size_t needed = at + 2 * count;
    if (needed > bytes_.capacity()) bytes_.reserve(std::max(needed, 2 * bytes_.capacity()));
    bytes_.resize(needed);
    for (std::size_t k = 0; k < count; ++k) {
        // The unsigned cast keeps the two's-complement bits: -2 becomes 0xFFFE and is stored FE
        // FF.
        const auto value = static_cast<std::uint16_t>(samples[k]);
        bytes_[at + 2 * k] = static_cast<char>(value & 0xFF);
        bytes_[at + 2 * k + 1] = static_cast<char>(value >> 8);
    }
    return true;
}

const std::vector<char>& WavRecording::finish(int sampleRate) {
    const auto dataSize = static_cast<std::uint32_t>(bytes_.size() - kHeaderSize);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    putTag(bytes_, 0, "RIFF");
    // The RIFF size counts everything after its own first 8 bytes: the remaining 36 header bytes
    // plus the data.
    putLittleEndian(bytes_, 4, 36 + dataSize, 4);
    putTag(bytes_, 8, "WAVE");
    putTag(bytes_, 12, "fmt ");
    putLittleEndian(bytes_, 16, 16, 4);       // size of the format chunk
    putLittleEndian(bytes_, 20, 1, 2);        // PCM
    putLittleEndian(bytes_, 22, 1, 2);        // mono
    putLittleEndian(bytes_, 24, rate, 4);     // samples per second
    // At 16000 Hz this gives 32000, for 2 bytes per frame.
    putLittleEndian(bytes_, 28, rate * 2, 4); // bytes per second
    putLittleEndian(bytes_, 32, 2, 2);        // bytes per sample frame
    putLittleEndian(bytes_, 34, 16, 2);       // bits per sample
    putTag(bytes_, 36, "data");
    putLittleEndian(bytes_, 40, dataSize, 4);
    return bytes_;
}

} // namespace platform::linuxos
