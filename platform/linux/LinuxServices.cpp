#include "platform/linux/LinuxServices.hpp"

#include "platform/FolderFiles.hpp"
#include "platform/imagecodec/LinuxImageCodec.hpp"
#include "platform/linux/FixedScreen.hpp"
#include "platform/linux/LinuxApplication.hpp"
#include "platform/linux/LinuxAudioSession.hpp"
#include "platform/linux/LinuxBluetoothCentral.hpp"
#include "platform/linux/LinuxDevice.hpp"
#include "platform/linux/LinuxHttpService.hpp"
#include "platform/linux/LinuxLifetime.hpp"
#include "platform/linux/PlistKeyValueStores.hpp"
#include "platform/linux/SystemClock.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform::linuxos {

std::filesystem::path defaultDataFolder() {
    if (const char* dir = std::getenv("ORVANE_DATA_DIR"); dir && *dir) return dir;
    if (const char* dir = std::getenv("XDG_DATA_HOME"); dir && *dir) return std::filesystem::path(dir) / "orvane";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "orvane";
    }
    return "orvane-data";
}

std::shared_ptr<Services> makeDefaultServices(const std::filesystem::path& dataFolder, SpeechOutput speech,
                                              std::vector<std::string> openedSchemes) {
    auto services = std::make_shared<Services>();
    services->clock = std::make_shared<SystemClock>();
    services->runners = std::make_shared<ThreadedTaskRunnerFactory>();
    services->application = std::make_shared<LinuxApplication>("xdg-open", std::nullopt, std::move(openedSchemes));
    auto files = std::make_shared<FolderFiles>(dataFolder);
    files->useShippedBundleResources();
    services->files = files;
    services->keyValueStores =
        std::make_shared<PlistKeyValueStores>(files, dataFolder / "Preferences", StoreWarning{},
                                              services->runners->createSerialRunner("platform.preferences"));
    services->speech = std::make_shared<EspeakSpeechSynthesizer>(std::move(speech));
    services->audioSession = std::make_shared<LinuxAudioSession>();
    services->http = std::make_shared<LinuxHttpService>();
    services->imageCodec = std::make_shared<imagecodec::LinuxImageCodec>();
    services->screen = std::make_shared<FixedScreen>();
    LinuxDevice::Options device;
    device.files = files;
    device.runner = services->runners->createSerialRunner("platform.device");
    services->device = LinuxDevice::create(std::move(device));
    LinuxBluetoothCentral::Options bluetooth;
    bluetooth.runner = services->runners->createSerialRunner("platform.bluetooth");
    services->bluetooth = LinuxBluetoothCentral::create(std::move(bluetooth));
    // No notification centre: desktop notification services show a message
    // and forget it; they keep no triggered requests and no delivered list.
    return services;
}

void installServices(const std::filesystem::path& dataFolder, SpeechOutput speech,
                     std::vector<std::string> openedSchemes) {
    // The workers made from here on are the new installation's: an end step
    // called before is not theirs.
    const std::uint64_t installation = LinuxLifetime::beginInstallation();
    auto services = makeDefaultServices(dataFolder, std::move(speech), std::move(openedSchemes));
    const auto stores = std::static_pointer_cast<PlistKeyValueStores>(services->keyValueStores);
    platform::install(std::move(services));
    LinuxLifetime::completeInstallation(installation, stores->writer());
}

bool shutdownServices(double boundSeconds) {
    using Clock = LinuxLifetime::Clock;
    // The installation in place when the call is made: one that begins while
    // this runs is not touched.
    const std::uint64_t installation = LinuxLifetime::currentInstallation();
    // On a kit thread, the work that thread would hand on after its task
    // cannot be waited for: it is dropped.
    const bool onKitThread = LinuxLifetime::onWorkerThread();
    // NaN and negative bounds wait not at all; longer ones than a day wait a
    // day (converting them to clock ticks could overflow).
    const double seconds = std::isnan(boundSeconds) ? 0.0 : std::clamp(boundSeconds, 0.0, 86400.0);
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto outcome = LinuxLifetime::end(installation, deadline);
    // Every reason that holds, each in its own words.
    std::string reasons;
    const auto add = [&reasons](bool holds, const char* reason) {
        if (!holds) return;
        if (!reasons.empty()) reasons += "; ";
        reasons += reason;
    };
    add(onKitThread, "called on a thread of the kit's own, whose later work it cannot wait for");
    add(!outcome.idle, "the work handed to the kit was not all done within the bound");
    add(!outcome.ended, "the backends' threads did not all end within the bound");
    add(!outcome.storesWritten, "the key-value stores were not all written");
    if (!reasons.empty()) {
        std::fprintf(stderr, "WARNING platform/linux/LinuxServices - shutdownServices: %s (%g s); %s\n",
                     reasons.c_str(), seconds, "what was left is abandoned");
    }
    return reasons.empty();
}

} // namespace platform::linuxos
