#include "platform/AtomicFile.hpp"

#include "platform/Files.hpp"

#include <memory>
#include <string>

namespace platform {

FileStatus writeFileAtomically(Files& files, const std::filesystem::path& file, const char* data, std::size_t size) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = "." + file.filename().string() + ".";

    if (auto status = files.createFolder(folder); !status.ok()) return status;
    files.removeStaleTemporaryFiles(folder, prefix);

    std::unique_ptr<TemporaryFile> temporary;
    if (auto status = files.createTemporaryFile(folder, prefix, temporary); !status.ok()) return status;

    FileStatus status = temporary->write(data, size);
    if (status.ok()) status = temporary->sync();
    FileStatus closed = temporary->close(); // closed in every case
    if (status.ok()) status = closed;
    if (status.ok()) status = files.rename(temporary->path(), file);
    if (!status.ok()) {
        // Removed while still held, so no other writer's sweep races us; when
        // this fails too, the next write of the file sweeps it.
        (void)files.remove(temporary->path());
        return status;
    }
    temporary.reset();
    return files.syncFolder(folder);
}

} // namespace platform
