#pragma once

#include "platform/KeyValueStore.hpp"

#include <filesystem>
#include <optional>
#include <utility>

namespace orvane {

// A downloaded image: its (resized) bytes and the file its copy was written
// to, each possibly missing (bytes kept whose file could not be written).
// Not synchronised: hand it from one thread to the next, do not share it
// while it changes.
class RemoteImage {
public:
    RemoteImage(std::optional<platform::Bytes> data, std::optional<std::filesystem::path> url)
        : data_(std::move(data)), url_(std::move(url)) {}

    const std::optional<platform::Bytes>& getData() const { return data_; }
    void setData(std::optional<platform::Bytes> data) { data_ = std::move(data); }
    const std::optional<std::filesystem::path>& getUrl() const { return url_; }
    void setUrl(std::optional<std::filesystem::path> url) { url_ = std::move(url); }

private:
    std::optional<platform::Bytes> data_;
    std::optional<std::filesystem::path> url_;
};

} // namespace orvane
