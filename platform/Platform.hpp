#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class Clock;
class TaskRunnerFactory;
class Application;
class LocationService;
class MotionService;
class KeyValueStores;
class Files;
class NotificationCenter;
class SpeechSynthesizer;
class AudioSession;
class HttpService;
class ImageCodec;
class Screen;
class Device;
class BluetoothCentral;

// The phone platform's services as the kit sees them. A host (or a test's
// simulated world) fills one and installs it before it creates kit objects;
// kit code reads the installed one where the platform is a singleton.
// A service left empty is one this platform does not offer; kit code that
// needs it logs and does nothing.
//
// The kit calls a service installed here under no lock that a fork() takes
// and within no fork section (platform/ForkSafeMutex.hpp), so a service may
// fork or wait for a thread that forks. The platform layer's own objects
// (platform/linux) are the exception: the key-value stores and the device
// call the Files they were made with under their locks, so a Files of the
// host's handed to them must neither fork nor wait for a thread that may.
struct Services {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<TaskRunnerFactory> runners;
    std::shared_ptr<Application> application;
    std::shared_ptr<LocationService> location;
    std::shared_ptr<MotionService> motion;
    std::shared_ptr<KeyValueStores> keyValueStores;
    std::shared_ptr<Files> files;
    // Empty where the platform keeps no scheduled or delivered notifications.
    std::shared_ptr<NotificationCenter> notifications;
    // Reads texts aloud; empty where the platform has no voice.
    std::shared_ptr<SpeechSynthesizer> speech;
    // The application's share of the device's sound, prepared before speech.
    std::shared_ptr<AudioSession> audioSession;
    std::shared_ptr<HttpService> http;
    // Reads, shrinks and writes images (JPEG, PNG, GIF in; PNG out).
    std::shared_ptr<ImageCodec> imageCodec;
    // The main screen's size in points and its scale.
    std::shared_ptr<Screen> screen;
    // The device's identifiers, system version, battery, airplane mode,
    // network and Wi-Fi switch.
    std::shared_ptr<Device> device;
    // The Bluetooth radio's state; empty where the platform cannot tell it.
    std::shared_ptr<BluetoothCentral> bluetooth;
};

// Installs `services` for the whole process and bumps the generation, so that
// the kit's shared queues are rebuilt on the new runners. A null pointer
// uninstalls. The services replaced are released once the platform's lock is
// given back: their destruction may wait for their threads, whose work may
// read the platform. Thread-safe.
void install(std::shared_ptr<const Services> services);

// The installed services. REQUIRES: services are installed (a Linux
// application calls platform::linuxos::installServices() at start-up; tests and
// the example host build a platform::sim::World). With nothing installed it
// prints one line naming the install call and aborts the process, so a
// program that forgot it fails at its first kit call instead of starting real
// threads or writing under the user's home. Thread-safe.
std::shared_ptr<const Services> services();

// The installed services, or null when none are: for code that must ask
// without failing. Thread-safe.
std::shared_ptr<const Services> installedServices();

// Counts installations; kit code keyed on the platform compares it.
std::uint64_t generation();

} // namespace platform
