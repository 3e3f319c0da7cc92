#pragma once

#include "OrvaneActions/utils/ImageFolder.hpp"
#include "platform/KeyValueStore.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

// A downloaded image: its (resized) bytes and the file its copy was written
// to, each possibly missing (bytes kept whose file could not be written).
// It may own the folder of its file (see ImageFolder): shared by its copies,
// removed when the last of them goes.
// Not synchronised: hand it from one thread to the next, do not share it
// while it changes.
class RemoteImage {
public:
    RemoteImage(std::optional<platform::Bytes> data, std::optional<std::filesystem::path> url,
                std::shared_ptr<const ImageFolder> folder = nullptr)
        : data_(std::move(data)), url_(std::move(url)), folder_(std::move(folder)) {}

    const std::optional<platform::Bytes>& getData() const { return data_; }
    void setData(std::optional<platform::Bytes> data) { data_ = std::move(data); }
    const std::optional<std::filesystem::path>& getUrl() const { return url_; }
    void setUrl(std::optional<std::filesystem::path> url) { url_ = std::move(url); }
    // The folder it owns, or null.
    const std::shared_ptr<const ImageFolder>& folder() const { return folder_; }

private:
    std::optional<platform::Bytes> data_;
    std::optional<std::filesystem::path> url_;
    std::shared_ptr<const ImageFolder> folder_;
};

} // namespace orvane
