#pragma once

#include "platform/SpeechSynthesizer.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

namespace platform::linuxos {

// Where the Linux synthesiser's speech goes. Whether a sound card is there
// cannot be told beforehand, so the host chooses.
struct SpeechOutput {
    // Empty: played on the default sound device. Otherwise each utterance
    // becomes one WAV file (16-bit mono PCM) in this folder, created when
    // missing, named "utterance-<process id>-<number>.wav" with the number
    // counting the process's utterances from 000001; the file is written to
    // a temporary file beside it and renamed once whole.
    std::filesystem::path wavFolder;
    // The longest audio one WAV file holds: the samples are kept in memory
    // until the utterance is whole (16-bit mono at espeak-ng's rate, 22,050
    // per second: the default of 10 minutes is about 26 MB). An utterance
    // whose audio would be longer is refused whole with an error line, and
    // no file is written: its text is never cut.
    double longestWavSeconds = 600;

    static SpeechOutput playback() { return {}; }
    static SpeechOutput wavFiles(std::filesystem::path folder, double longestWavSeconds = 600) {
        return {std::move(folder), longestWavSeconds};
    }
};

// Speech through espeak-ng's C API.
//
// espeak-ng is not thread-safe, and this version cannot be terminated twice
// in one process, so every synthesiser of the process hands its utterances to
// one process-wide worker thread, which alone calls espeak-ng. The worker
// starts at the first utterance of the process and is never destroyed.
// shutdownServices() first waits, within its bound, until what was handed
// over before it is spoken (what is not counts as work left: the step
// answers false), then pauses it: an utterance still being made is cancelled
// (a WAV file being made is abandoned), what is queued is dropped, and so is
// what is spoken until the services are installed again, when it speaks
// again (a worker first started after the end step starts paused). At the
// process's exit it ends: it drops what is queued, cancels the utterance
// being made, calls espeak_Terminate and its thread ends, without being
// joined (the exit hook waits for it a bounded time). Destroying a
// synthesiser drops its own utterances that are still queued. In a child made
// by fork() the worker is the parent's, whose thread is not there: speech is
// off in the child (each utterance is dropped with a line).
//
// espeak-ng is initialised once, on the worker, for the output of the first
// utterance (espeakINITIALIZE_DONT_EXIT; synchronous mode with the kit's
// sample callback for WAV files, playback mode otherwise). Texts go in as
// UTF-8 plain text: no SSML, no phoneme input, and no shell anywhere.
//
// Failures are lines on standard error, never a crash: espeak-ng that cannot
// be initialised (its voice data missing) is one error line, then each
// utterance is dropped with a line; so is each utterance for the other output
// than the one espeak-ng was initialised for; a WAV file that cannot be
// written is one error line; so is an utterance whose audio is longer than
// the output's longestWavSeconds, which is refused whole.
//
// Thread-safe.
class EspeakSpeechSynthesizer final : public SpeechSynthesizer {
public:
    explicit EspeakSpeechSynthesizer(SpeechOutput output = SpeechOutput::playback());
    ~EspeakSpeechSynthesizer() override;
    EspeakSpeechSynthesizer(const EspeakSpeechSynthesizer&) = delete;
    EspeakSpeechSynthesizer& operator=(const EspeakSpeechSynthesizer&) = delete;

    // Queues `utterance` on the worker with its rate and pitch (below).
    void speak(SpeechUtterance utterance) override;

    const SpeechOutput& output() const { return output_; }

    // espeak-ng's words per minute for a rate of the platform's scale: 0, 0.5
    // and 1 give its minimum (80), normal (175) and maximum (450), linear
    // between, rounded to the nearest; a rate outside 0..1 is clamped, NaN is
    // the default rate.
    static int wordsPerMinute(float rate);
    // espeak-ng's pitch (0..100, 50 the voice's own) for a pitch multiplier:
    // 50 × multiplier rounded to the nearest and clamped to 0..100; NaN is
    // the default multiplier.
    static int pitch(float multiplier);

    // Waits until the worker has nothing queued and nothing in hand, at most
    // `seconds`; answers whether it got there. For tests, which cannot
    // otherwise tell when an utterance is done.
    static bool waitUntilIdleForTesting(double seconds);

private:
    class Worker;

    const SpeechOutput output_;
    // Shared with the worker's queue: false once this synthesiser is gone.
    const std::shared_ptr<std::atomic<bool>> alive_;
};

} // namespace platform::linuxos
