/*
 * Base resolver that answers every call with a fixed result: it logs an error through the global
 * logger and returns a non-null, empty success ResolverInfo.
 */
#include "OrvaneProvider/ContentResolver.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {
namespace {
constexpr const char* kLogSource = "provider/OrvaneProvider/ContentResolver";
}

std::shared_ptr<ResolverInfo> ContentResolver::resolve(const std::vector<PlacePtr>& /*places*/) {
    GlobalLogger::shared().error(
        [] {
            return LogItems{"ContentResolver This function should never be called. Please ensure to use a "
                            "ContentResolver subclass instead!"};
        },
        kLogSource, "resolve(places:)", __LINE__);
    // The arguments run places, contents, unresolved places, fetch data, status and wait; the
    // input places are not echoed back.
    return std::make_shared<ResolverInfo>(
        std::vector<PlacePtr>{}, std::vector<PlaceContentPtr>{}, std::vector<PlacePtr>{},
        std::make_shared<FetchData>("", std::vector<PlacePtr>{}, nullptr), ProviderStatus::success, 0.0);
}

} // namespace orvane
