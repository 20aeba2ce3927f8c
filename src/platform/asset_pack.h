#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/task.h"

namespace bramble::platform {

// Where one file of an asset pack lies: inside the pack file, at a byte offset.
struct AssetLocation {
    std::filesystem::path path;  // the pack file
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

enum class AssetPackStatus { Pending, Completed, Failed };

// One request for an asset pack. It completes on a thread of its own: a task co_awaits
// Completion() (or code polls done() / blocks in Wait()), then reads the result. Destroying the
// request waits for that thread.
class AssetPackRequest {
public:
    AssetPackRequest(std::filesystem::path folder, std::string packName);
    ~AssetPackRequest();
    AssetPackRequest(const AssetPackRequest&) = delete;
    AssetPackRequest& operator=(const AssetPackRequest&) = delete;

    const std::string& packName() const { return packName_; }
    AssetPackStatus status() const { return status_.load(std::memory_order_acquire); }
    bool done() const { return status() != AssetPackStatus::Pending; }
    void Wait() const;
    // Delivers the final status (Completed or Failed) once the request is done; one consumer
    // takes it.
    Future<AssetPackStatus> Completion() const { return completion_.GetFuture(); }

    // Why the request failed ("" unless Failed).
    std::string error() const;
    // The location of one file of the pack; nothing when the request has not completed or the
    // pack has no such file.
    std::optional<AssetLocation> GetAssetLocation(std::string_view file) const;

private:
    void Run();

    std::filesystem::path folder_;
    std::string packName_;
    std::atomic<AssetPackStatus> status_{AssetPackStatus::Pending};
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::string error_;
    std::map<std::string, AssetLocation, std::less<>> members_;
    Promise<AssetPackStatus> completion_;
    std::thread worker_;
};

// The store's asset packs, stood in for by files in the game folder: a pack "name" is one pack
// file "name.pack" holding its members one after another (each at a non-zero offset), and an
// index "name.index" of text lines "{offset}\t{size}\t{member name}".
class AssetPacks {
public:
    explicit AssetPacks(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }

    // Starts retrieving a pack; the result arrives asynchronously.
    std::shared_ptr<AssetPackRequest> Retrieve(std::string packName) const;

    static std::string PackFileName(std::string_view packName);
    static std::string IndexFileName(std::string_view packName);

    // Reads and checks a pack's index against its pack file. Throws IoError when a file cannot be
    // read and FormatError when the index is malformed or names a range outside the pack file.
    static std::map<std::string, AssetLocation, std::less<>> ReadIndex(const std::filesystem::path& folder,
                                                                      std::string_view packName);

private:
    std::filesystem::path folder_;
};

}  // namespace bramble::platform
