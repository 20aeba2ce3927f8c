#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream_utils.h"
#include "media/assets/pread.h"
#include "media/assets/scrambler.h"
#include "platform/packaged_assets.h"

namespace bramble {

// The package group: the ordered list of open packages, searched front to back for an entry.
// Packages opened with Open go first (each takes precedence over the earlier ones); TryOpen
// reopens a package in its place or adds a new one last (or first when it overrides the others).
//
// Thread safety: Get and GetPackageVersion may run on any thread while the main thread opens,
// reopens or removes packages; each works on the group as it was when it started.
class PkMain {
public:
    enum class PackageType : std::int32_t { Bundled = 0, AbsolutePath = 1 };

    struct Settings {
        // The game's scrambler settings.
        ScrambleParams scramble;
        // Where Bundled packages come from (the app's packaged assets); may be null when only
        // file packages are opened.
        std::shared_ptr<const platform::PackagedAssets> packagedAssets;
        // The device's system memory; it chooses the raw file buffer (4 KiB up to 2560 MB, else 1 MiB).
        std::int64_t systemMemoryMB = 4096;
    };

    using Group = std::vector<std::shared_ptr<PRead>>;

    explicit PkMain(Settings settings);
    ~PkMain();
    PkMain(const PkMain&) = delete;
    PkMain& operator=(const PkMain&) = delete;

    // Opens a package and puts it first in the group; returns true. Bundled opens the packaged
    // asset of that name (the offset is not used); AbsolutePath opens the file at that path,
    // starting at `offset` when it is not 0. The package's name is `name` exactly as passed.
    // A missing asset or file throws the platform's IoError, a damaged package FormatError; the
    // group is then unchanged.
    bool Open(std::string_view name, PackageType type, std::int64_t offset = 0);

    // Opens or reopens a package file by path; its name is the file-name part of the path. The
    // new package is read first and only then replaces the package of that name (in its place,
    // or first when overridesOtherArchives); a new name goes last unless it overrides the others.
    // Returns false when the file does not exist, leaving the group unchanged; other errors
    // (a damaged package) pass to the caller, also leaving the group unchanged.
    bool TryOpen(const std::filesystem::path& path, bool overridesOtherArchives);

    // The Version of the first package named `name`; InvalidOperation when there is none.
    std::uint32_t GetPackageVersion(std::string_view name) const;

    // A new entry stream for the exact (lower-case) entry name from the first package that holds
    // it, or null.
    std::unique_ptr<PRead::PkStream> Get(std::string_view name) const;

    // The raw file stream of a package file: read-only, random-access hint, buffer by memory size.
    // FileNotFoundError when the file does not exist.
    std::unique_ptr<Stream> OpenInternal(const std::filesystem::path& path) const;
    std::size_t RawBufferSize() const;

    // The group as it is now (index 0 searched first).
    std::shared_ptr<const Group> group() const;

    const Settings& settings() const { return settings_; }

private:
    void Publish(std::shared_ptr<const Group> next);

    Settings settings_;
    mutable std::mutex mutex_;            // guards group_ (the pointer, not the packages)
    std::mutex writeMutex_;               // one change of the group at a time
    std::shared_ptr<const Group> group_;
};

}  // namespace bramble
