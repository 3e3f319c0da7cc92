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
// it creates any kit object. Called again (after shutdownServices(), say), it
// starts anew: new backends, speech takes utterances again, and every
// key-value store still held from before writes itself through the new
// services' writer. It may run while shutdownServices() runs on another
// thread: that end step ends only what was installed when it was called, and
// the two leave the kit whole (installed, or ended; an installation not yet
// complete when the end step is called is not ended by it). In a
// child made by fork() it replaces the parent's services without touching
// their threads or their files, and the child's own work as they would in
// any process (speech excepted: it is off in a child).
void installServices(const std::filesystem::path& dataFolder = defaultDataFolder(),
                     SpeechOutput speech = SpeechOutput::playback(),
                     std::vector<std::string> openedSchemes = defaultOpenedSchemes());

// How long shutdownServices() waits by default: 5 seconds.
inline constexpr double kShutdownBoundSeconds = 5.0;

// Ends the kit in a Linux application: the step before returning from main
// (or calling std::exit) once the kit has been used. It ends the services
// installed when it is called (LinuxLifetime::end):
//  1. Waits until the work already handed to the backends' threads is done:
//     every task due on a queue of the kit (those it hands on included, so a
//     record handed to sendLog() is stored when its settings and opt-ins let
//     it be), every HTTP request under way, and every text handed to speech. Work delayed to a later time
//     (a retry, a debounce) is not waited for.
//  2. Stops every thread of the backends: no task starts any more, and what
//     is left queued is dropped (left to its runner's owner when a thread did
//     not end). Speech is paused. An upload still under way is abandoned, as
//     a kill would leave it: its records are pending again when the next
//     analytics manager is made.
//  3. Writes every key-value store that has changes pending.
// It returns within `boundSeconds` (steps 1 and 2 together; a task or upload
// that hangs is given up on, and its thread left to run it) plus the time
// step 3 takes to write the stores' files. True when every piece of work was
// done and every thread ended within the bound, and every store was written
// whole (the last writes of stores being destroyed on other threads
// included); false otherwise, and always when it is called on a thread of the
// kit's own (from a task, or an HTTP completion): the work that thread hands
// on after its task cannot be waited for, and is dropped. When false, one line
// on standard error names every reason that holds (and a store not written
// says why in a line of its own). Call it from the application's own thread.
//
// Afterwards the kit's objects may still be used and destroyed: their queues
// drop what they are given, and the stores write themselves on synchronize(),
// at their destruction and at exit (no longer a second after a change).
// Destroying a runner or an HTTP service still waits for the task or the
// completion it is running, even one the end step gave up on: no task runs
// past its owner. Records still waiting in the analytics manager's memory
// (for the first settings or the opt-in answers) are lost, as at any end of
// the process. Installing the services again starts anew.
//
// Without it, returning from main never crashes: the kit's process-wide
// objects are never destroyed, and an exit hook stops the threads (waiting
// LinuxLifetime::kExitWaitSeconds for the tasks they run) and writes the
// stores; but work still queued is not run.
// In a child made by fork(), it acts on the threads and stores the child made
// itself, never on its parent's.
bool shutdownServices(double boundSeconds = kShutdownBoundSeconds);

} // namespace platform::linuxos
