/*
 * Turns a failed file step into text: describe names each FileStep as a verb phrase, and
 * FileStatus::message joins it with the reason.
 */
#include "platform/FileStatus.hpp"

namespace platform {

const char* describe(FileStep step) {
    switch (step) {
    case FileStep::createFolder: return "create the folder";
    case FileStep::create: return "create a temporary file";
    case FileStep::write: return "write";
    case FileStep::sync: return "flush the file";
    case FileStep::close: return "close the file";
    case FileStep::rename: return "replace the file";
    case FileStep::syncFolder: return "flush the folder";
    case FileStep::remove: return "remove the file";
    case FileStep::createTemporaryFolder: return "create a temporary folder";
    case FileStep::createNewFile: return "create the new file";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "touch the file";
}

std::string FileStatus::message() const {
    if (ok()) return {};
    // A failed rename with reason "No space left on device" reads "cannot replace the file: No
    // space left on device".
    return std::string("cannot ") + describe(*step_) + ": " + reason_;
}

} // namespace platform
