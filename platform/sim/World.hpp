#pragma once

#include "platform/Platform.hpp"
#include "platform/MemoryKeyValueStores.hpp"
#include "platform/sim/Scheduler.hpp"
#include "platform/sim/SimApplication.hpp"
#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimAudioSession.hpp"
#include "platform/sim/SimDevice.hpp"
#include "platform/sim/SimFiles.hpp"
#include "platform/sim/SimHttpService.hpp"
#include "platform/sim/SimLocationService.hpp"
#include "platform/sim/SimMotionService.hpp"
#include "platform/sim/SimNotificationCenter.hpp"
#include "platform/sim/SimSpeechSynthesizer.hpp"
#include "platform/sim/SimImageCodec.hpp"
#include "platform/sim/SimScreen.hpp"
#include "platform/sim/VirtualClock.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace platform::sim {

// A simulated phone: virtual clock, one deterministic scheduler behind every
// queue, and scriptable services. Building a World installs it as the platform
// (unless told not to); destroying it puts back what was installed before.
//
// What stays real: the file system (under a fresh temporary folder that the
// world removes, written through SimFiles, which can fail a step or cut the
// power), SQLite, JSON and property-list encoding. Nothing waits on
// the wall clock: time moves only through advance() and runNext().
//
// REQUIRES: a World is driven from one thread.
class World {
public:
    struct Options {
        double epochSeconds = VirtualClock::defaultEpochSeconds;
        // The folder that holds the application's files; empty: a new
        // temporary folder, removed with the world.
        std::filesystem::path dataFolder;
        bool install = true;
        // The codec behind imageCodec(); none: every image operation fails
        // (see SimImageCodec). Tests and the host inject the real one.
        std::shared_ptr<const ImageCodec> imageCodec;
    };

    World();
    explicit World(Options options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Runs every task that is due now. Answers the number run.
    std::size_t runUntilIdle() { return scheduler_->runUntilIdle(); }
    // Moves virtual time forward, running each task at its due time.
    std::size_t advance(double seconds) { return scheduler_->advance(seconds); }
    // Jumps to the next due task and runs what is due then; false when none.
    bool runNext() { return scheduler_->runNext(); }
    std::size_t pendingTaskCount() const { return scheduler_->pendingTaskCount(); }
    // World seconds of the earliest pending task.
    std::optional<double> nextDueTime() const { return scheduler_->nextDueTime(); }
    // World seconds since the world began.
    double elapsed() const { return clock_->elapsed(); }
    // Wall-clock seconds since 1970 in the world.
    double now() const { return clock_->now(); }

    VirtualClock& clock() { return *clock_; }
    Scheduler& scheduler() { return *scheduler_; }
    SimApplication& application() { return *application_; }
    // Their answers to kit calls run on the scheduler, on runners labelled
    // "platform.location", "platform.motion" and "platform.notifications".
    SimLocationService& location() { return *location_; }
    SimMotionService& motion() { return *motion_; }
    SimNotificationCenter& notifications() { return *notifications_; }
    MemoryKeyValueStores& keyValueStores() { return *keyValueStores_; }
    // The application's files; scripts fail their steps or cut the power.
    SimFiles& files() { return *files_; }
    // Records what is spoken; answers nothing.
    SimSpeechSynthesizer& speech() { return *speech_; }
    // Records its calls; scripts fail a step.
    SimAudioSession& audioSession() { return *audioSession_; }
    // Scripted HTTP answers, on a runner labelled "platform.http".
    SimHttpService& http() { return *http_; }
    // The image codec: a forwarder to the injected codec (Options::imageCodec
    // or setImageCodec), which fails operations on cue and counts them.
    SimImageCodec& imageCodec() { return *imageCodec_; }
    void setImageCodec(std::shared_ptr<const ImageCodec> codec) { imageCodec_->setCodec(std::move(codec)); }
    // The main screen: 375 x 667 points at scale 3 until set.
    SimScreen& screen() { return *screen_; }
    // The device: identifiers, version, battery, airplane mode and network.
    SimDevice& device() { return *device_; }
    // The Bluetooth radio; a new delegate's first state comes on a runner
    // labelled "platform.bluetooth".
    SimBluetoothCentral& bluetooth() { return *bluetooth_; }

    std::shared_ptr<const Services> services() const { return services_; }

private:
    std::shared_ptr<VirtualClock> clock_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<SimApplication> application_;
    std::shared_ptr<SimLocationService> location_;
    std::shared_ptr<SimMotionService> motion_;
    std::shared_ptr<SimNotificationCenter> notifications_;
    std::shared_ptr<MemoryKeyValueStores> keyValueStores_;
    std::shared_ptr<SimFiles> files_;
    std::shared_ptr<SimSpeechSynthesizer> speech_;
    std::shared_ptr<SimAudioSession> audioSession_;
    std::shared_ptr<SimHttpService> http_;
    std::shared_ptr<SimImageCodec> imageCodec_;
    std::shared_ptr<SimScreen> screen_;
    std::shared_ptr<SimDevice> device_;
    std::shared_ptr<SimBluetoothCentral> bluetooth_;
    std::shared_ptr<Services> services_;
    std::filesystem::path ownedFolder_;
    bool installed_ = false;
    std::shared_ptr<const Services> previous_;
};

} // namespace platform::sim
