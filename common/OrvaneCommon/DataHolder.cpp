/*
 * Logs an encoding failure that saveCodableObject() caught, naming the key and the exception's
 * message.
 */
#include "OrvaneCommon/DataHolder.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "common/OrvaneCommon/DataHolder";

} // namespace

void DataHolder::logEncodingFailure(const std::string& key, const char* what) {
    GlobalLogger::shared().error(
        [&] {
            return LogItems{"DataHolder - cannot encode the value of ", key, ": ", what};
        },
        kLogSource, "saveCodableObject(key:value:)", __LINE__);
}

} // namespace orvane
