#pragma once

#include <QString>

#include <optional>
#include <variant>

// A local image file, by its path.
struct FileModImage {
    QString path;
    bool operator==(const FileModImage&) const = default;
};

// An image on the web, by its http or https address.
struct WebModImage {
    QString url;
    bool operator==(const WebModImage&) const = default;
};

// Where a catalog mod's picture comes from.
struct ModImageSource {
    std::variant<FileModImage, WebModImage> value;

    // None for an absent or empty path.
    static std::optional<ModImageSource> file(const std::optional<QString>& path);
    // None for an absent or empty address, and for one that is not http or https: the address
    // comes from outside data.
    static std::optional<ModImageSource> web(const std::optional<QString>& url);

    bool operator==(const ModImageSource&) const = default;
};
