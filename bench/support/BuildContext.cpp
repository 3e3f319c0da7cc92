// Puts the build type in every benchmark program's context, so that its
// output says which build was measured ("build_type: Release").
#include <benchmark/benchmark.h>

namespace {

const bool kBuildTypeNoted = [] {
    benchmark::AddCustomContext("build_type", ORVANE_BUILD_TYPE);
    return true;
}();

} // namespace
