/*
 * Buffers output in a 64 KiB vector and writes it to the descriptor when the put area fills, on
 * sync and on destruction. drain retries after EINTR and loops over partial writes. The first
 * other errno is kept, and no write is attempted after it.
 */
#include "host/DescriptorOutput.hpp"

#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

} // namespace

DescriptorOutput::DescriptorOutput(int descriptor) : descriptor_(descriptor), buffer_(kBufferBytes) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput() {
    drain();
}

bool DescriptorOutput::closedByReader() const {
    return error_ == EPIPE;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    // When drain fails, overflow returns eof, so the stream goes bad and later output is dropped
    // without another write.
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorOutput::sync() {
    return drain() ? 0 : -1;
}

bool DescriptorOutput::drain() {
    const char* next = pbase();
    const char* const end = pptr();
    // Whatever happens, the buffer is free again: after a failure what is
    // left is dropped.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (error_ != 0) return false;
    while (next < end) {
        const ssize_t written = ::write(descriptor_, next, static_cast<std::size_t>(end - next));
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        next += written;
    }
    return true;
}

} // namespace host
