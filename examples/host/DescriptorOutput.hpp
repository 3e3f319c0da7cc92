#pragma once

#include <cstddef>
#include <streambuf>
#include <vector>

namespace host {

// A stream buffer that writes to a file descriptor (the program's standard
// output) and remembers why a write failed, so that a reader that went away
// (EPIPE: `orvane-host | head -1`, with SIGPIPE ignored) can be told from a
// full disk. After the first failed write nothing more is written: the
// stream goes bad and the rest is dropped. Does not own the descriptor.
// Not thread-safe.
class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int descriptor);
    // Writes what is still buffered.
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // The errno of the first write that failed; 0 while none has.
    int error() const { return error_; }
    // Whether a write failed because nobody reads the pipe any more.
    bool closedByReader() const;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Writes the buffer out and empties it; false once a write failed.
    bool drain();

    const int descriptor_;
    std::vector<char> buffer_;
    int error_ = 0;
};

} // namespace host
