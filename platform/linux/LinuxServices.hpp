#pragma once

#include "platform/Platform.hpp"
#include "platform/linux/EspeakSpeechSynthesizer.hpp"
#include "platform/linux/LinuxApplication.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::linuxos {

// The data folder of the Linux backends: $ORVANE_DATA_DIR, else
// $XDG_DATA_HOME/orvane, else $HOME/.local/share/orvane, else ./orvane-data.
std::filesystem::path defaultDataFolder();

// Real backends: system clock, threaded queues on a steady clock, the
// application object (always active, URLs of `openedSchemes` opened with
// xdg-open),
// property-list key-value store and files under `dataFolder` (the store
// writes itself about a second after a change, on a runner labelled
// "platform.preferences", and at exit), speech through
// espeak-ng to `speech` (played by default; a machine without a sound card
// asks for WAV files), an audio session with nothing to prepare, HTTP through
// libcurl, the image codec (libjpeg-turbo, libpng, stb), and the reference
// phone's screen (Screen::defaultSize at Screen::defaultScale; a host that
// draws for another replaces `screen`), and the device read from sysfs
// (LinuxDevice, polled on a runner labelled "platform.device"), and the
// Bluetooth radio read from sysfs (LinuxBluetoothCentral, polled on a runner
// labelled "platform.bluetooth"). Location, motion and notifications have no
// Linux backend and stay empty.
std::shared_ptr<Services> makeDefaultServices(const std::filesystem::path& dataFolder = defaultDataFolder(),
                                              SpeechOutput speech = SpeechOutput::playback(),
                                              std::vector<std::string> openedSchemes = defaultOpenedSchemes());

// Builds the real backends over `dataFolder` and installs them as the platform
// (platform::install). A Linux application calls it once at start-up, before
// it creates any kit object.
void installServices(const std::filesystem::path& dataFolder = defaultDataFolder(),
                     SpeechOutput speech = SpeechOutput::playback(),
                     std::vector<std::string> openedSchemes = defaultOpenedSchemes());

} // namespace platform::linuxos
