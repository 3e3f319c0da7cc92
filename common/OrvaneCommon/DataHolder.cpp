#include "OrvaneCommon/DataHolder.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {

void DataHolder::logEncodingFailure(const std::string& key, const char* what) {
    GlobalLogger::shared().error({"DataHolder - cannot encode the value of ", key, ": ", what},
                                 "common/OrvaneCommon/DataHolder", "saveCodableObject(key:value:)", __LINE__);
}

} // namespace orvane
