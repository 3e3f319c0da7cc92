/*
 * Demangles type names for the settings warnings of ParametersFromAny.
 */
#include "OrvaneCommon/ParametersFromAny.hpp"

#include <cstdlib>
#include <cxxabi.h>

namespace orvane {

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails, the mangled name is returned as it is.
    if (status != 0 || !readable) return type.name();
    std::string name(readable);
    std::free(readable);
    return name;
}

} // namespace orvane
