/*
 * Tests readRegularFile, which reads a whole file up to a byte cap and reports ok, missing or
 * refused with a reason. Refusals cover anything not a regular file and anything past the cap, and
 * always leave the content empty.
 */
#include "platform/FileRead.hpp"

#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ORVANE_UNITY_ID {

namespace {

using platform::FileRead;
using platform::readRegularFile;

// Matches the "larger than 16 bytes" reason expected below.
constexpr std::size_t kCap = 16;

void write(const std::filesystem::path& path, const std::string& content) {
    // The temporary stream writes and closes at once, truncating any old content.
    std::ofstream(path, std::ios::binary) << content;
}

TEST(FileReadTest, ReadsRegularFilesAndLinksToThemUpToTheCap) {
    testsupport::TemporaryFolder folder("file-read-");
    write(folder.path() / "empty", "");
    // A file exactly at the cap is accepted; one byte more is refused below.
    write(folder.path() / "at-cap", std::string(kCap, 'x'));
    write(folder.path() / "binary", std::string("a\0b", 3));
    // A link to a regular file reads as its target.
    std::filesystem::create_symlink(folder.path() / "binary", folder.path() / "link");

    for (const auto& [name, expected] : {std::pair<std::string, std::string>{"empty", ""},
                                         {"at-cap", std::string(kCap, 'x')},
                                         {"binary", std::string("a\0b", 3)},
                                         {"link", std::string("a\0b", 3)}}) {
        const FileRead read = readRegularFile(folder.path() / name, kCap);
        EXPECT_TRUE(read.ok()) << name << ": " << read.reason;
        EXPECT_EQ(read.content, expected) << name;
    }
    // A path that does not exist is missing, not refused.
    EXPECT_EQ(readRegularFile(folder.path() / "absent", kCap).outcome, FileRead::Outcome::missing);
}

// Each of these hung, threw or read without bound before the reader checked
// the open descriptor and stopped at the cap.
TEST(FileReadTest, RefusesWhatIsNotARegularFileOrExceedsTheCapWithoutBlocking) {
    testsupport::TemporaryFolder folder("file-read-");
    const auto& root = folder.path();
    std::filesystem::create_directory(root / "folder");
    // Opening a FIFO to read would wait for a writer that never comes; the reader must refuse it
    // without blocking.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    // Through the link, /dev/zero would yield bytes without end.
    std::filesystem::create_symlink("/dev/zero", root / "endless");
    write(root / "over-cap", std::string(kCap + 1, 'x'));
    const std::string socketPath = (root / "socket").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    // The zeroed address keeps the copied path terminated, as the length check above leaves room
    // for it.
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding creates the socket file that the reader then meets.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    const std::pair<const char*, const char*> cases[] = {
        {"folder", "is a folder, not a regular file"},  {"fifo", "is a FIFO, not a regular file"},
        {"endless", "is a device, not a regular file"}, {"socket", "cannot be read: No such device or address"},
        {"over-cap", "is larger than 16 bytes"},
    };
    for (const auto& [name, reason] : cases) {
        const FileRead read = readRegularFile(root / name, kCap);
        EXPECT_EQ(read.outcome, FileRead::Outcome::refused) << name;
        EXPECT_EQ(read.reason, reason) << name;
        EXPECT_TRUE(read.content.empty()) << name;
    }
    ::close(listener);
}

// A regular file may hold more than its size said (it grows while it is
// read; /proc files say 0): the reader trusts only the bytes it read.
TEST(FileReadTest, StopsAtTheCapWhenTheFileIsLargerThanItsSizeSaid) {
    // /proc files report size 0 yet yield more bytes, so only counting the bytes read can enforce
    // the cap of 8.
    const FileRead read = readRegularFile("/proc/self/maps", 8);
    EXPECT_EQ(read.outcome, FileRead::Outcome::refused);
    EXPECT_EQ(read.reason, "is larger than 8 bytes");
}

} // namespace

} // namespace ORVANE_UNITY_ID
