// Uses the installed kit as a Linux host application does: the Linux
// services over a data folder of its own, the bundle property list the kit
// ships (and a copy of it in the data folder), a stored value read back from
// disk and a serial queue.
//
//   orvane-install-check <prefix>
// Exits 0 when every check holds, 1 (naming each mismatch) otherwise.
#include <OrvaneBeaconDetection/parameterupdater/BeaconDetectionParameters.hpp>
#include <OrvaneCommon/DataHolderUserDefaults.hpp>
#include <OrvaneCommon/DispatchQueue.hpp>
#include <OrvaneCommon/FileUtils.hpp>
#include <platform/Files.hpp>
#include <platform/Platform.hpp>
#include <platform/linux/LinuxServices.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts every failed check. main() turns it into the exit code after all checks have run.
int failures = 0;

// A failed check prints its description to standard error and counts, without stopping later
// checks.
void expect(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "orvane-install-check: %s\n", what.c_str());
    ++failures;
}

// Canonicalises `path`, which fails and answers false when the path does not exist, then takes it
// relative to `folder`. For example, /p/share/b under /p gives "share/b", which is inside, while
// /q/b gives "../q/b", which is outside.
bool isInside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    if (error) return false;
    const fs::path relative = canonical.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

void checkShippedBundle(const fs::path& prefix) {
    // Runs under the first installation, whose data folder is still empty, so the bundle must
    // resolve into the prefix.
    const fs::path bundle = platform::services()->files->bundleResourceDirectory("OrvaneBeaconDetection");
    expect(fs::is_regular_file(bundle / "Info.plist"), "no Info.plist in the bundle folder " + bundle.string());
    expect(isInside(bundle, prefix), "the bundle folder " + bundle.string() + " is not in the prefix");

    const auto plist = orvane::FileUtils::loadPlist("OrvaneBeaconDetection");
    expect(plist.has_value() && plist->is_object(), "the shipped property list does not load");
    // The keys are read only when the list loaded as a dictionary, which avoids find() on a
    // missing value.
    if (plist && plist->is_object()) {
        const auto listSize = plist->find("listSize");
        expect(listSize != plist->end() && listSize->is_number_integer() && *listSize == 3,
               "the shipped listSize is not 3");
        const auto scan = plist->find("scanInBackground");
        expect(scan != plist->end() && scan->is_boolean() && *scan == true, "the shipped scanInBackground is not true");
    }
}

// A copy of a bundle in the data folder replaces the shipped one.
void checkBundleCopy(const fs::path& data) {
    // listSize 5 differs from the shipped 3, so reading 5 shows the copy was used.
    const std::string copy = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<plist version=\"1.0\"><dict><key>listSize</key><integer>5</integer></dict></plist>\n";
    expect(orvane::FileUtils::saveToFileSync("Info.plist", copy, data / "Bundles" / "OrvaneBeaconDetection"),
           "the bundle copy cannot be written");
    // The parameters are made only after a new installation over the folder that now holds the
    // copy.
    platform::linuxos::installServices(data);
    orvane::BeaconDetectionParameters parameters(std::nullopt, nullptr, nullptr, nullptr);
    expect(parameters.beaconsToMonitorParameter()->listSize() == 5,
           "the beacon detection parameters do not read the bundle copy in the data folder");
}

void checkStoredValues(const fs::path& data) {
    {
        orvane::DataHolderUserDefaults holder;
        holder.putString("installCheck.text", "written by the host");
        holder.putInt("installCheck.number", 42);
        holder.apply();
    }
    // New services over the same folder read the store back from its file.
    platform::linuxos::installServices(data);
    orvane::DataHolderUserDefaults holder;
    expect(holder.getString("installCheck.text") == std::optional<std::string>("written by the host"),
           "the stored text does not read back");
    expect(holder.getInt("installCheck.number") == 42, "the stored number does not read back");
}

void checkQueue() {
    const auto queue = orvane::DispatchQueue::create("orvane.installCheck");
    std::vector<int> order;
    std::thread::id worker;
    queue->async([&] { order.push_back(1); });
    // sync() on the same serial queue runs after the earlier async block, so the order must be 1
    // then 2.
    const bool ran = queue->sync([&] {
        order.push_back(2);
        worker = std::this_thread::get_id();
    });
    expect(ran, "sync did not run its block");
    expect(order == std::vector<int>{1, 2}, "sync did not wait for the work before it");
    // A default id would mean the block never ran, and the caller's own id would mean it ran
    // inline.
    expect(worker != std::thread::id() && worker != std::this_thread::get_id(),
           "the queue did not run on its own thread");
    expect(queue->syncResult([] { return 7; }) == 7, "syncResult did not answer the block's result");
}

} // namespace

// Exits 2 for a wrong argument count or a missing prefix, and 1 when no data folder can be made or
// any check fails.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-install-check <prefix>\n");
        return 2;
    }
    std::error_code error;
    // Canonical, so that isInside() compares it against canonical bundle paths.
    const fs::path prefix = fs::canonical(argv[1], error);
    if (error) {
        std::fprintf(stderr, "orvane-install-check: no prefix %s\n", argv[1]);
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "orvane-install-check-XXXXXX").string();
    // mkdtemp() rewrites the XXXXXX in place, through the string's writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "orvane-install-check: cannot make a data folder\n");
        return 1;
    }
    const fs::path data = pattern;

    // The first installation comes before any check that reads platform services.
    platform::linuxos::installServices(data);
    checkShippedBundle(prefix);
    checkBundleCopy(data);
    checkStoredValues(data);
    checkQueue();
    expect(platform::linuxos::shutdownServices(), "the kit did not end within its bound");

    // A failure to remove the folder is ignored and does not change the exit code.
    fs::remove_all(data, error);
    if (failures == 0) std::printf("orvane-install-check: the installed kit works from %s\n", prefix.c_str());
    return failures == 0 ? 0 : 1;
}
