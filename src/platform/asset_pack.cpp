/*
 * Loads an asset pack's index on a separate thread and answers lookups from it. Retrieve() creates
 * a request whose constructor starts Run(). That calls ReadIndex() without holding the lock,
 * publishes the map or the error text together with the status under mutex_, then wakes waiters
 * and fulfils the completion. One bad index line fails the whole pack, so a partial map is not
 * published.
 */
#include "platform/asset_pack.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/error.h"
#include "core/number.h"

namespace bramble::platform {

AssetPackRequest::AssetPackRequest(std::filesystem::path folder, std::string packName)
    : folder_(std::move(folder)), packName_(std::move(packName)) {
    // Started in the body, when the mutex, status and promise that Run() uses have been
    // constructed.
    worker_ = std::thread([this] { Run(); });
}

AssetPackRequest::~AssetPackRequest() {
    if (worker_.joinable()) worker_.join();
}

void AssetPackRequest::Run() {
    std::map<std::string, AssetLocation, std::less<>> members;
    std::string error;
    try {
        members = AssetPacks::ReadIndex(folder_, packName_);
    } catch (const std::exception& e) {
        error = e.what();
        // The status below is derived from whether the text is empty, so an exception without a
        // message would otherwise count as Completed.
        if (error.empty()) error = "asset pack '" + packName_ + "' could not be retrieved";
    }
    {
        std::lock_guard lock(mutex_);
        members_ = std::move(members);
        error_ = std::move(error);
        // Stored while the mutex is held, so a thread in Wait() that has just seen Pending cannot
        // miss the notification before it sleeps. The release order pairs with the acquire in
        // status().
        status_.store(error_.empty() ? AssetPackStatus::Completed : AssetPackStatus::Failed,
                      std::memory_order_release);
    }
    cv_.notify_all();
    completion_.SetValue(status());
}

void AssetPackRequest::Wait() const {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return done(); });
}

std::string AssetPackRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::optional<AssetLocation> AssetPackRequest::GetAssetLocation(std::string_view file) const {
    if (status() != AssetPackStatus::Completed) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = members_.find(file);
    if (it == members_.end()) return std::nullopt;
    return it->second;
}

AssetPacks::AssetPacks(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::shared_ptr<AssetPackRequest> AssetPacks::Retrieve(std::string packName) const {
    // The request gets its own copy of the folder and may outlive this object. Dropping the last
    // pointer blocks until the worker thread has ended.
    return std::make_shared<AssetPackRequest>(folder_, std::move(packName));
}

std::string AssetPacks::PackFileName(std::string_view packName) { return std::string(packName) + ".pack"; }
std::string AssetPacks::IndexFileName(std::string_view packName) { return std::string(packName) + ".index"; }

std::map<std::string, AssetLocation, std::less<>> AssetPacks::ReadIndex(const std::filesystem::path& folder,
                                                                        std::string_view packName) {
    const auto packPath = folder / PackFileName(packName);
    const auto indexPath = folder / IndexFileName(packName);
    const std::string what = "asset pack '" + std::string(packName) + "'";
    std::error_code ec;
    const auto packSize = std::filesystem::file_size(packPath, ec);
    if (ec) throw IoError(what + ": cannot read " + packPath.string() + ": " + ec.message());
    std::ifstream in(indexPath, std::ios::binary);
    if (!in) throw IoError(what + ": cannot read " + indexPath.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError(what + ": cannot read " + indexPath.string());

    std::map<std::string, AssetLocation, std::less<>> members;
    std::size_t lineNo = 0;
    std::string_view rest(text);
    while (!rest.empty()) {
        ++lineNo;
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The file is opened in binary mode, so a CRLF ending leaves a '\r' that would otherwise
        // become part of the member name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const auto bad = [&](const std::string& why) {
            return FormatError(what + ": index line " + std::to_string(lineNo) + ": " + why,
                               static_cast<std::int64_t>(lineNo));
        };
        // Only the first two tabs separate fields, so a name may itself contain tabs. A missing
        // first tab is carried into t2, which lets one check cover both.
        const auto t1 = line.find('\t');
        const auto t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) throw bad("expected offset, size and name");
        const auto offset = number::TryParseInt64(line.substr(0, t1));
        const auto size = number::TryParseInt64(line.substr(t1 + 1, t2 - t1 - 1));
        const std::string name(line.substr(t2 + 1));
        if (!offset || !size || *offset < 0 || *size < 0) throw bad("bad offset or size");
        if (name.empty()) throw bad("empty name");
        // Compares the size with the room left after the offset, since adding the two could
        // overflow. In a pack of 120 bytes, offset 16 leaves 104: size 104 passes and 105 throws.
        if (static_cast<std::uint64_t>(*offset) > packSize ||
            static_cast<std::uint64_t>(*size) > packSize - static_cast<std::uint64_t>(*offset))
            throw bad("'" + name + "' lies outside the pack file");
        if (!members.emplace(name, AssetLocation{packPath, *offset, *size}).second)
            throw bad("'" + name + "' listed twice");
    }
    return members;
}

}  // namespace bramble::platform
