#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace bramble::platform {

// One packaged asset mapped read-only into memory: its bytes stay mapped, unchanged and in one
// contiguous run for as long as the object lives.
class MappedAsset {
    struct Key {
        explicit Key() = default;
    };

public:
    MappedAsset(Key, std::string name, const std::uint8_t* data, std::size_t size)
        : name_(std::move(name)), data_(data), size_(size) {}
    ~MappedAsset();
    MappedAsset(const MappedAsset&) = delete;
    MappedAsset& operator=(const MappedAsset&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& name() const { return name_; }

private:
    friend class PackagedAssets;

    std::string name_;
    const std::uint8_t* data_;
    std::size_t size_;
};

// The app's packaged assets: the files of one folder (the game folder), each opened by name as a
// read-only memory mapping.
class PackagedAssets {
public:
    explicit PackagedAssets(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // Maps the asset of that name ("system.dat", or a relative path with "/" separators). A name
    // that is empty, absolute, or has a "." or ".." part is refused with std::invalid_argument,
    // so a name from the game data never leaves the folder; a missing or unreadable asset throws
    // IoError.
    std::shared_ptr<const MappedAsset> Open(std::string_view name) const;

    // The path of an asset inside the folder, after the same checks as Open.
    std::filesystem::path PathOf(std::string_view name) const;

private:
    std::filesystem::path root_;
};

}  // namespace bramble::platform
