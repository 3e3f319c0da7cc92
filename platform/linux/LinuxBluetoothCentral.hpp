#pragma once

#include "platform/BluetoothCentral.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/TaskRunner.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::linuxos {

// The Bluetooth radio of a Linux machine, read from the kernel's sysfs:
//  - unsupported when <sysfs>/class/bluetooth lists no adapter (or is
//    missing);
//  - else poweredOff when there is a radio of type "bluetooth" in
//    <sysfs>/class/rfkill and every such radio is blocked ("soft" or "hard"
//    is 1);
//  - else poweredOn. Linux asks no authorisation: never unauthorized.
//
// Changes are found by a poll on `runner` every `pollSeconds`, which runs only
// while a delegate is registered: it starts with the first delegate, ends at
// the first poll that finds none alive, and ends with the service (the poll
// holds it weakly). Delegates are told on `runner`: a new one its first state,
// every one each change the poll finds. Without a runner nobody is told.
//
// Thread-safe. Made by create().
class LinuxBluetoothCentral final : public BluetoothCentral,
                                    public std::enable_shared_from_this<LinuxBluetoothCentral> {
public:
    struct Options {
        std::filesystem::path sysfsRoot = "/sys";
        std::shared_ptr<TaskRunner> runner;
        double pollSeconds = 5;
    };

    static std::shared_ptr<LinuxBluetoothCentral> create(Options options);

    int state() const override;
    void addDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) override;
    void removeDelegate(const std::shared_ptr<BluetoothCentralDelegate>& delegate) override;

private:
    explicit LinuxBluetoothCentral(Options options);
    // The live delegates; forgets those that went away. REQUIRES: mutex_ held.
    std::vector<std::shared_ptr<BluetoothCentralDelegate>> liveDelegates();
    void schedulePoll();
    void poll();

    const Options options_;
    mutable ForkSafeMutex mutex_{ForkRank::leaf};
    // Guarded by mutex_.
    std::vector<std::weak_ptr<BluetoothCentralDelegate>> delegates_;
    bool polling_ = false;
    // Read and written on the runner only (and before the first poll).
    int last_ = stateUnknown;
};

} // namespace platform::linuxos
