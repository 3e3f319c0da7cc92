/*
 * Reads sysfs attributes as trimmed text or whole decimal numbers, lists folders, and finds rfkill
 * radios. radiosOfType lists <root>/class/rfkill and keeps the entries whose "type" attribute
 * matches; radioBlocked reads a radio's "soft" and "hard" numbers. Every failure comes back as an
 * empty optional or an empty list, never as an error.
 */
#include "platform/linux/Sysfs.hpp"

#include "platform/FileRead.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

namespace platform::linuxos::sysfs {
namespace {

// sysfs attributes are a line of text; nothing legitimate comes near this.
constexpr std::size_t kAttributeMaxSize = 4096;

} // namespace

std::optional<std::string> readAttribute(const std::filesystem::path& file) {
    FileRead read = readRegularFile(file, kAttributeMaxSize);
    if (!read.ok()) return std::nullopt;
    std::string text = std::move(read.content);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

std::optional<long> readNumber(const std::filesystem::path& file) {
    const auto text = readAttribute(file);
    if (!text) return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be the number: "12abc", " 12" and "+1" give none, while "-3" gives -3.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // An error on opening or while stepping ends the loop, so a listing that fails midway answers
    // what it found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<bool> radioBlocked(const std::filesystem::path& radio) {
    const auto soft = readNumber(radio / "soft");
    const auto hard = readNumber(radio / "hard");
    if (!soft && !hard) return std::nullopt;
    // A missing attribute counts as 0, and only exactly 1 blocks: soft "0" with no hard answers
    // false; soft "0" with hard "1" answers true.
    return soft.value_or(0) == 1 || hard.value_or(0) == 1;
}

std::vector<std::filesystem::path> radiosOfType(const std::filesystem::path& sysfsRoot, const std::string& type) {
    std::vector<std::filesystem::path> radios;
    for (auto& radio : entries(sysfsRoot / "class" / "rfkill")) {
        if (readAttribute(radio / "type") == type) radios.push_back(std::move(radio));
    }
    return radios;
}

} // namespace platform::linuxos::sysfs
