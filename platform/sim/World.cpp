/*
 * Builds a simulated world in which every service shares one virtual clock and one scheduler. Each
 * service that answers later gets its own labelled serial runner from that scheduler. All services
 * are gathered into one Services bundle, which is installed as the platform unless the options say
 * not to. The destructor puts back the earlier install and removes the temporary folder the world
 * created.
 */
#include "platform/sim/World.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform::sim {
namespace {

std::filesystem::path makeTemporaryFolder() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the string names
    // the new folder only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-world-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::filesystem::temp_directory_path() / "orvane-world";
    return pattern;
}

} // namespace

World::World() : World(Options{}) {}

// Members initialise in declaration order, so clock_ exists before scheduler_ uses it, and
// scheduler_ exists before the runners are taken from it.
World::World(Options options)
    : clock_(std::make_shared<VirtualClock>(options.epochSeconds)),
      scheduler_(std::make_shared<Scheduler>(clock_)),
      application_(std::make_shared<SimApplication>()),
      location_(std::make_shared<SimLocationService>(scheduler_->createSerialRunner("platform.location"))),
      motion_(std::make_shared<SimMotionService>(scheduler_->createSerialRunner("platform.motion"))),
      keyValueStores_(std::make_shared<MemoryKeyValueStores>()),
      speech_(std::make_shared<SimSpeechSynthesizer>()),
      audioSession_(std::make_shared<SimAudioSession>()),
      imageCodec_(std::make_shared<SimImageCodec>(std::move(options.imageCodec))),
      screen_(std::make_shared<SimScreen>()),
      device_(std::make_shared<SimDevice>()) {
    // Files and notifications are built in the body because they need the data folder; an empty
    // dataFolder means a fresh temporary folder that the world owns and deletes.
    std::filesystem::path folder = options.dataFolder;
    if (folder.empty()) {
        ownedFolder_ = makeTemporaryFolder();
        folder = ownedFolder_;
    }
    files_ = std::make_shared<SimFiles>(folder);
    notifications_ = std::make_shared<SimNotificationCenter>(scheduler_->createSerialRunner("platform.notifications"),
                                                             clock_, application_, folder / "Notification Attachments");
    http_ = std::make_shared<SimHttpService>(scheduler_->createSerialRunner("platform.http"));
    bluetooth_ = std::make_shared<SimBluetoothCentral>(scheduler_->createSerialRunner("platform.bluetooth"));

    services_ = std::make_shared<Services>();
    services_->clock = clock_;
    services_->runners = scheduler_;
    services_->application = application_;
    services_->location = location_;
    services_->motion = motion_;
    services_->notifications = notifications_;
    services_->keyValueStores = keyValueStores_;
    services_->files = files_;
    services_->speech = speech_;
    services_->audioSession = audioSession_;
    services_->http = http_;
    services_->imageCodec = imageCodec_;
    services_->screen = screen_;
    services_->device = device_;
    services_->bluetooth = bluetooth_;

    if (options.install) {
        // Keeps what was installed before, so the destructor can restore it.
        previous_ = platform::installedServices();
        platform::install(services_);
        installed_ = true;
    }
}

World::~World() {
    if (installed_) platform::install(previous_);
    if (!ownedFolder_.empty()) {
        // With an error code, remove_all reports failure instead of throwing, and a throw from a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(ownedFolder_, ignored);
    }
}

} // namespace platform::sim
