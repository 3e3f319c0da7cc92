#pragma once

#include "OrvaneCommon/Promise.hpp"

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// The host's file downloader.
class Downloader {
public:
    // What a download is fulfilled with.
    using Bytes = std::vector<std::uint8_t>;

    virtual ~Downloader() = default;

    // Downloads `address`. Answers a promise fulfilled with the bytes, held as
    // a Downloader::Bytes in the std::any, or rejected with an error. Its
    // readers count a fulfilment with any other value as bad input.
    virtual Promise<std::any> downloadFile(const std::string& address) = 0;
};

} // namespace orvane
