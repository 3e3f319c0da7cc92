#include "platform/linux/EspeakSpeechSynthesizer.hpp"

#include "platform/linux/LinuxLifetime.hpp"
#include "platform/linux/WavRecording.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/FolderFiles.hpp"
#include "platform/Text.hpp"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace platform::linuxos {
namespace {

void logLine(const char* level, const std::string& message) {
    std::fprintf(stderr, "%s platform/linux/EspeakSpeechSynthesizer - %s\n", level, message.c_str());
}

// The WAV file being synthesised, filled by the sample callback.
struct WavBuffer {
    WavRecording recording;
    const std::atomic<bool>* cancelling = nullptr;
};

// Set by the worker around espeak_Synth in synchronous mode, where espeak-ng
// calls the sample callback on the calling thread.
thread_local WavBuffer* tWavBuffer = nullptr;

// espeak-ng's sample callback: answers 1 to stop the synthesis.
int onSamples(short* samples, int count, espeak_EVENT*) {
    WavBuffer* buffer = tWavBuffer;
    if (buffer == nullptr) return 0;
    if (buffer->cancelling->load(std::memory_order_relaxed)) return 1;
    if (samples == nullptr || count <= 0) return 0;
    return buffer->recording.append(samples, static_cast<std::size_t>(count)) ? 0 : 1;
}

} // namespace

// The one thread of the process that calls espeak-ng. Speech never holds
// shutdownServices() back: the thread is paused, not waited for; it takes
// utterances again once the services are installed anew, and ends at exit.
class EspeakSpeechSynthesizer::Worker final : public LinuxLifetime::Worker {
public:
    struct Job {
        SpeechUtterance utterance;
        SpeechOutput output;
        std::shared_ptr<std::atomic<bool>> alive; // the synthesiser's
    };

    // The process's worker, started at the first call (a fork() waits for
    // the start: a child finds it started or not begun); null when its thread
    // could not be started (one error line).
    static const std::shared_ptr<Worker>& shared() {
        started_.call([] { process_ = new std::shared_ptr<Worker>(start()); });
        return *process_;
    }

    Worker() : thread_([this] { run(); }) {}

    // The process's worker is never destroyed (its thread may outlive every
    // wait at the process's end): only a worker that failed to start is.
    ~Worker() override {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // What it was handed and holds: an end step that pauses it waits for
    // what was handed before.
    Activity activity() override {
        std::lock_guard lock(mutex_);
        return {handed_, busy_ || (!paused_ && !queue_.empty())};
    }
    // Paused by an end step, ended at exit: the utterance being made is
    // cancelled (a WAV file being made is abandoned).
    void stop() override {
        {
            std::lock_guard lock(mutex_);
            paused_ = true;
            if (LinuxLifetime::exiting()) ending_ = true;
            cancelling_.store(true);
        }
        wake_.notify_all();
    }
    void dropQueued() override {
        std::deque<Job> dropped; // released outside the lock
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
    bool waitUntilEnded(LinuxLifetime::Clock::time_point deadline) override {
        std::unique_lock lock(mutex_.native());
        return changed_.wait_until(lock, deadline, [this] { return ended_ || (paused_ && !busy_); });
    }
    void resume() override {
        {
            std::lock_guard lock(mutex_);
            if (ending_) return;
            paused_ = false;
            cancelling_.store(false);
        }
        wake_.notify_all();
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Drops `job` while the worker is paused or ended. In a child made by
    // fork(), the worker is the parent's and has no thread: `job` is dropped
    // with a line.
    void enqueue(Job job) {
        if (inherited()) {
            logLine("WARNING", "an utterance was dropped: speech is not available in a process made by fork()");
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (paused_) return;
            queue_.push_back(std::move(job));
            ++handed_;
        }
        wake_.notify_one();
    }

    bool waitUntilIdle(double seconds) {
        if (inherited()) return true; // the parent's: nothing runs here
        std::unique_lock lock(mutex_.native());
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [this] { return queue_.empty() && !busy_; });
    }

private:
    enum class Output { playback, wavFiles };

    static std::shared_ptr<Worker> start() {
        try {
            auto worker = std::make_shared<Worker>();
            LinuxLifetime::addForWholeProcess(worker);
            return worker;
        } catch (const std::system_error& error) {
            logLine("ERROR", std::string("no thread for espeak-ng, speech is off: ") + error.what());
            return nullptr;
        }
    }

    void run() {
        enterThread();
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex_.native());
                wake_.wait(lock, [this] { return ending_ || (!paused_ && !queue_.empty()); });
                if (ending_) break;
                job = std::move(queue_.front());
                queue_.pop_front();
                busy_ = true;
            }
            // Played audio is waited for outside speak()'s section: a fork()
            // waits for the synthesis, not for the loudspeaker.
            if (speak(job)) espeak_Synchronize();
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
            }
            changed_.notify_all();
        }
        // Only after a successful initialisation: after a failed one, espeak-ng
        // would join a thread it never started.
        if (output_) espeak_Terminate();
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    // On the worker: true when audio was handed to playback, which
    // espeak_Synchronize() then waits for. A fork() waits for the rest: the
    // child finds espeak-ng's state (and the C library's streams it reads its
    // voice data through) whole, never caught halfway by this thread.
    bool speak(const Job& job) {
        const ForkSafeSection section;
        if (!job.alive->load()) return false; // its synthesiser is gone
        const Output wanted = job.output.wavFolder.empty() ? Output::playback : Output::wavFiles;
        if (!initialise(wanted)) {
            logLine("WARNING", "an utterance was dropped: espeak-ng is not available");
            return false;
        }
        if (output_ != wanted) {
            logLine("ERROR", std::string("an utterance was dropped: espeak-ng runs for ") +
                                 (output_ == Output::playback ? "playback" : "WAV files") +
                                 " in this process and cannot switch");
            return false;
        }
        espeak_SetParameter(espeakRATE, wordsPerMinute(job.utterance.rate), 0);
        espeak_SetParameter(espeakPITCH, pitch(job.utterance.pitchMultiplier), 0);
        if (wanted == Output::playback) {
            synthesize(job.utterance.text);
            return true;
        }
        writeWav(job);
        return false;
    }

    // Initialises espeak-ng for `wanted` the first time; later calls answer
    // how that went.
    bool initialise(Output wanted) {
        if (output_) return true;
        if (initialiseCalled_) return false;
        initialiseCalled_ = true;
        const int sampleRate =
            espeak_Initialize(wanted == Output::playback ? AUDIO_OUTPUT_PLAYBACK : AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                              espeakINITIALIZE_DONT_EXIT);
        if (sampleRate <= 0) {
            logLine("ERROR", "espeak-ng could not be initialised (is its voice data installed?): speech is off");
            return false;
        }
        if (wanted == Output::wavFiles) espeak_SetSynthCallback(onSamples);
        output_ = wanted;
        sampleRate_ = sampleRate;
        return true;
    }

    static espeak_ERROR synthesize(const std::string& text) {
        // UTF-8 plain text: neither espeakSSML nor espeakPHONEMES.
        return espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    }

    void writeWav(const Job& job) {
        const double seconds = std::max(0.0, job.output.longestWavSeconds);
        WavBuffer buffer{WavRecording(static_cast<std::size_t>(std::min(seconds * sampleRate_, 1e15))), &cancelling_};
        tWavBuffer = &buffer;
        const espeak_ERROR status = synthesize(job.utterance.text);
        tWavBuffer = nullptr;
        if (cancelling_.load()) return; // shutting down: the file is abandoned
        if (buffer.recording.overflowed()) {
            logLine("ERROR", "an utterance was dropped: its audio is longer than " +
                                 std::to_string(std::lround(seconds)) + " s, the longest a WAV file holds");
            return;
        }
        if (status != EE_OK) {
            logLine("ERROR", "espeak-ng could not synthesise an utterance (error " +
                                 std::to_string(static_cast<int>(status)) + ")");
            return;
        }
        const std::vector<char>& bytes = buffer.recording.finish(sampleRate_);
        char name[64];
        std::snprintf(name, sizeof name, "utterance-%ld-%06llu.wav", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(++wavFiles_));
        const auto file = job.output.wavFolder / name;
        FolderFiles files(job.output.wavFolder);
        const FileStatus written = writeFileAtomically(files, file, bytes.data(), bytes.size());
        if (!written.ok()) logLine("ERROR", printableText(file.string()) + " " + written.message());
    }

    ForkSafeMutex mutex_{ForkRank::backend};
    std::condition_variable wake_;
    // Notified when an utterance is done and when the thread ends.
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::deque<Job> queue_;
    std::uint64_t handed_ = 0;
    bool busy_ = false;
    // Paused by an end step (until resume()), or for good at exit.
    bool paused_ = false;
    bool ending_ = false;
    bool ended_ = false;

    std::atomic<bool> cancelling_{false};
    // The worker's own.
    bool initialiseCalled_ = false;
    std::optional<Output> output_; // the output espeak-ng was initialised for
    int sampleRate_ = 0;
    std::uint64_t wavFiles_ = 0;

    std::thread thread_; // last: starts once the members above exist

    static ForkSafeOnce started_;
    // Set once, by started_; never destroyed.
    static std::shared_ptr<Worker>* process_;
};

constinit ForkSafeOnce EspeakSpeechSynthesizer::Worker::started_;
constinit std::shared_ptr<EspeakSpeechSynthesizer::Worker>* EspeakSpeechSynthesizer::Worker::process_ = nullptr;

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(SpeechOutput output)
    : output_(std::move(output)), alive_(std::make_shared<std::atomic<bool>>(true)) {}

EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer() {
    alive_->store(false);
}

void EspeakSpeechSynthesizer::speak(SpeechUtterance utterance) {
    const auto& worker = Worker::shared();
    if (!worker) {
        logLine("WARNING", "an utterance was dropped: espeak-ng has no thread");
        return;
    }
    worker->enqueue(Worker::Job{std::move(utterance), output_, alive_});
}

int EspeakSpeechSynthesizer::wordsPerMinute(float rate) {
    if (std::isnan(rate)) rate = SpeechUtterance::defaultSpeechRate;
    const double r = std::clamp(static_cast<double>(rate), static_cast<double>(SpeechUtterance::minimumSpeechRate),
                                static_cast<double>(SpeechUtterance::maximumSpeechRate));
    const double lowest = SpeechUtterance::minimumSpeechRate;
    const double middle = SpeechUtterance::defaultSpeechRate;
    const double highest = SpeechUtterance::maximumSpeechRate;
    const double words =
        r <= middle
            ? espeakRATE_MINIMUM + (espeakRATE_NORMAL - espeakRATE_MINIMUM) * ((r - lowest) / (middle - lowest))
            : espeakRATE_NORMAL + (espeakRATE_MAXIMUM - espeakRATE_NORMAL) * ((r - middle) / (highest - middle));
    return static_cast<int>(std::lround(words));
}

int EspeakSpeechSynthesizer::pitch(float multiplier) {
    if (std::isnan(multiplier)) multiplier = SpeechUtterance::defaultPitchMultiplier;
    return static_cast<int>(std::lround(std::clamp(50.0 * static_cast<double>(multiplier), 0.0, 100.0)));
}

bool EspeakSpeechSynthesizer::waitUntilIdleForTesting(double seconds) {
    const auto& worker = Worker::shared();
    return !worker || worker->waitUntilIdle(seconds);
}

} // namespace platform::linuxos
