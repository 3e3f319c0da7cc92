/*
 * Answers device questions from sysfs and the system's interface list, read afresh on each call.
 * Only the vendor identifier is cached: it is loaded from, or written to, a file in the
 * application-support folder once per object. While an observer is registered and a runner was
 * given, a poll on that runner compares a fresh battery, airplane-mode and network snapshot with
 * the last one every pollSeconds and reports each kind that changed. The poll holds the object
 * weakly, so objects are made only by create() as shared pointers.
 */
#include "platform/linux/LinuxDevice.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/FileRead.hpp"
#include "platform/linux/Sysfs.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <random>
#include <set>
#include <system_error>
#include <utility>

namespace platform::linuxos {
namespace {

using sysfs::entries;
using sysfs::readAttribute;
using sysfs::readNumber;

// Fills the 16 bytes from four 32-bit draws, low byte first, then forces the version and variant
// bits: a drawn byte 6 of 0xAB becomes 0x4B, and a byte 8 of 0xFF becomes 0xBF.
Uuid randomUuid() {
    std::random_device random;
    Uuid::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = random();
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    return Uuid(bytes);
}

// Whether `address` can carry traffic off the machine.
bool isRoutable(const sockaddr* address) {
    // Every IPv4 address counts, and an IPv6 address counts unless it is link-local. Any other
    // family, such as a link-layer entry, does not count.
    if (address == nullptr) return false;
    if (address->sa_family == AF_INET) return true;
    if (address->sa_family != AF_INET6) return false;
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
}

} // namespace

std::vector<NetworkInterface> systemNetworkInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<NetworkInterface> found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        const bool connected = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
                               !(entry->ifa_flags & IFF_LOOPBACK) && isRoutable(entry->ifa_addr);
        // getifaddrs gives one entry per address, so a name can recur. Entries are merged by name
        // in first-seen order, and an interface is connected when any of its entries is up,
        // running, not loopback and routable.
        auto known = std::find_if(found.begin(), found.end(),
                                  [&](const NetworkInterface& i) { return i.name == entry->ifa_name; });
        if (known == found.end()) {
            found.push_back({entry->ifa_name, connected});
        } else {
            known->connected = known->connected || connected;
        }
    }
    ::freeifaddrs(list);
    return found;
}

std::shared_ptr<LinuxDevice> LinuxDevice::create(Options options) {
    return std::shared_ptr<LinuxDevice>(new LinuxDevice(std::move(options)));
}

LinuxDevice::LinuxDevice(Options options)
    : options_([&] {
          // Missing seams fall back to the system interface list and to standard error, so later
          // code calls both without checking.
          if (!options.interfaces) options.interfaces = systemNetworkInterfaces;
          if (!options.warn) options.warn = warnOnStandardError;
          return std::move(options);
      }()) {}

std::optional<Uuid> LinuxDevice::identifierForVendor() const {
    std::vector<std::string> warnings;
    std::optional<Uuid> identifier;
    {
        std::lock_guard lock(identifierMutex_);
        // The load runs once per object even when it fails: an empty result is cached too, and
        // later calls neither retry nor warn again.
        if (!identifierLoaded_) {
            identifier_ = loadOrMakeIdentifier(warnings);
            identifierLoaded_ = true;
        }
        identifier = identifier_;
    }
    // The handler may take locks of the application's: never under ours.
    for (const auto& warning : warnings) options_.warn(warning);
    return identifier;
}

std::optional<Uuid> LinuxDevice::loadOrMakeIdentifier(std::vector<std::string>& warnings) const {
    const auto file = options_.files->applicationSupportDirectory() / identifierFileName;
    // The canonical text and a line break, with room for stray blanks.
    const FileRead read = readRegularFile(file, 256);
    // A refused file is neither parsed nor replaced, and the answer is no identifier.
    if (read.outcome == FileRead::Outcome::refused) {
        warnings.push_back("Device identifier file " + file.string() + " " + read.reason + "; no identifier is given");
        return std::nullopt;
    }
    if (read.ok()) {
        // Trailing line breaks and spaces are stripped before parsing. Text that still fails to
        // parse falls through to a new identifier that overwrites the file, as does any read
        // outcome other than refused or ok.
        std::string text = read.content;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (auto parsed = Uuid::parse(text)) return parsed;
        warnings.push_back("Device identifier file " + file.string() + " holds no identifier; a new one replaces it");
    }
    const Uuid made = randomUuid();
    const std::string text = made.uuidString() + "\n";
    const FileStatus status = writeFileAtomically(*options_.files, file, text.data(), text.size());
    // An identifier that could not be stored is not handed out, since the next load would not read
    // it back.
    if (!status.ok()) {
        warnings.push_back("Device identifier file " + file.string() + " " + status.message() +
                           "; no identifier is given");
        return std::nullopt;
    }
    return made;
}

SystemVersion LinuxDevice::systemVersion() const {
    return linuxSystemVersion;
}

LinuxDevice::Battery LinuxDevice::readBattery() const {
    // The first supply, in entries() order, whose type is Battery and whose scope is not Device
    // counts as the machine's battery. With none, the default Battery is answered.
    for (const auto& supply : entries(options_.sysfsRoot / "class" / "power_supply")) {
        if (readAttribute(supply / "type") != "Battery" || readAttribute(supply / "scope") == "Device") continue;
        Battery battery;
        // A capacity of 57 gives a level of 0.57, while a missing or out-of-range capacity leaves
        // the level empty.
        if (const auto capacity = readNumber(supply / "capacity"); capacity && *capacity >= 0 && *capacity <= 100) {
            battery.level = static_cast<double>(*capacity) / 100.0;
        }
        const auto status = readAttribute(supply / "status");
        // Any other status, or none, leaves the state at the Battery default.
        if (status == "Charging") {
            battery.state = BatteryState::charging;
        } else if (status == "Discharging") {
            battery.state = BatteryState::unplugged;
        } else if (status == "Full" || status == "Not charging") {
            battery.state = BatteryState::full;
        }
        return battery;
    }
    return {};
}

std::optional<double> LinuxDevice::batteryLevel() const {
    return readBattery().level;
}

BatteryState LinuxDevice::batteryState() const {
    return readBattery().state;
}

bool LinuxDevice::isAirplaneModeActive() const {
    std::size_t radios = 0;
    // Airplane mode holds only when at least one readable radio exists and every readable radio is
    // blocked, so a machine with no rfkill radios is never in airplane mode.
    for (const auto& radio : entries(options_.sysfsRoot / "class" / "rfkill")) {
        const auto blocked = sysfs::radioBlocked(radio);
        if (!blocked) continue; // not a radio's folder
        ++radios;
        if (!*blocked) return false;
    }
    return radios > 0;
}

bool LinuxDevice::isWifiEnabled() const {
    const auto wlanRadios = sysfs::radiosOfType(options_.sysfsRoot, "wlan");
    // Wi-Fi is enabled as soon as one wireless interface has an unblocked radio or no readable
    // radio at all. Interfaces whose radios are all blocked are passed over, and a machine without
    // wireless interfaces answers false.
    for (const auto& interface : entries(options_.sysfsRoot / "class" / "net")) {
        std::error_code error;
        if (!std::filesystem::is_directory(interface / "wireless", error)) continue;
        // The interface's own radio sits under its wireless phy; without one,
        // the machine's Wi-Fi radios stand for it.
        std::vector<std::filesystem::path> radios;
        for (auto& entry : entries(interface / "phy80211")) {
            if (entry.filename().string().starts_with("rfkill")) radios.push_back(std::move(entry));
        }
        if (radios.empty()) radios = wlanRadios;
        bool known = false;
        for (const auto& radio : radios) {
            const auto blocked = sysfs::radioBlocked(radio);
            if (!blocked) continue;
            known = true;
            if (!*blocked) return true;
        }
        if (!known) return true; // no radio can switch it off
    }
    return false;
}

LinuxDevice::Network LinuxDevice::readNetwork() const {
    Network network;
    bool local = false;
    bool mobile = false;
    for (const auto& interface : options_.interfaces()) {
        if (!interface.connected) continue;
        network.connected = true;
        // A name that could leave the folder is no interface of it.
        if (interface.name.empty() || interface.name.find('/') != std::string::npos || interface.name == "." ||
            interface.name == "..") {
            continue;
        }
        const auto folder = options_.sysfsRoot / "class" / "net" / interface.name;
        const auto uevent = readAttribute(folder / "uevent").value_or("");
        // Padding with line breaks makes the match a whole line: DEVTYPE=wwan as the first or last
        // line matches, while DEVTYPE=wwanx does not.
        if (("\n" + uevent + "\n").find("\nDEVTYPE=wwan\n") != std::string::npos) {
            mobile = true;
        } else if (readNumber(folder / "type") == 1) {
            local = true;
        }
    }
    // A local link outranks a mobile one, so a machine on both reports wifi. Connected without
    // either is unknown, and not connected keeps the Network default path.
    if (local) {
        network.path = NetworkPath::wifi;
    } else if (mobile) {
        network.path = NetworkPath::cellular;
    } else if (network.connected) {
        network.path = NetworkPath::unknown;
    }
    return network;
}

bool LinuxDevice::isConnectedToNetwork() const {
    return readNetwork().connected;
}

NetworkPath LinuxDevice::networkPath() const {
    return readNetwork().path;
}

std::optional<std::string> LinuxDevice::radioAccessTechnology() const {
    return std::nullopt;
}

LinuxDevice::Snapshot LinuxDevice::readSnapshot() const {
    return {readBattery(), isAirplaneModeActive(), readNetwork()};
}

Device::ObserverId LinuxDevice::addChangeObserver(ChangeObserver observer) {
    bool start = false;
    ObserverId id = 0;
    {
        std::lock_guard lock(observerMutex_);
        id = nextObserverId_++;
        observers_.emplace(id, std::move(observer));
        // Without a runner the observer is stored but never called.
        if (!polling_ && options_.runner) {
            polling_ = true;
            start = true;
        }
    }
    if (start) {
        // Read after the lock: the interfaces seam runs under no lock. No
        // poll runs until the one scheduled here.
        last_ = readSnapshot();
        schedulePoll();
    }
    return id;
}

void LinuxDevice::removeChangeObserver(ObserverId id) {
    // An id that is not registered extracts an empty node and changes nothing.
    decltype(observers_)::node_type removed; // released after the lock
    std::lock_guard lock(observerMutex_);
    removed = observers_.extract(id);
}

void LinuxDevice::schedulePoll() {
    options_.runner->post(options_.pollSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->poll();
    });
}

void LinuxDevice::poll() {
    std::vector<ChangeObserver> observers;
    {
        std::lock_guard lock(observerMutex_);
        // With no observer left the poll ends without rescheduling, and the next addChangeObserver
        // starts a new poll from a fresh snapshot.
        if (observers_.empty()) {
            polling_ = false;
            return;
        }
        for (const auto& [id, observer] : observers_) observers.push_back(observer);
    }
    // The snapshot is read outside the lock. Each observer copied above is then called once per
    // changed kind, in the order battery, airplane mode, network, and an observer removed
    // meanwhile may still be called.
    const Snapshot now = readSnapshot();
    std::vector<DeviceChange> changes;
    if (!(now.battery == last_.battery)) changes.push_back(DeviceChange::battery);
    if (now.airplaneMode != last_.airplaneMode) changes.push_back(DeviceChange::airplaneMode);
    if (!(now.network == last_.network)) changes.push_back(DeviceChange::network);
    last_ = now;
    for (const DeviceChange change : changes) {
        for (const auto& observer : observers) observer(change);
    }
    schedulePoll();
}

} // namespace platform::linuxos
