/*
 * Turns an asset name into a read-only memory mapping of a file below the root folder. Open has
 * PathOf vet the name before touching the disk, then opens, inspects and maps the file. The
 * descriptor lives only for that call, while the mapping belongs to the returned shared object and
 * is released with its last owner. Bad names and failed system calls raise different exception
 * types.
 */
#include "platform/packaged_assets.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"

namespace bramble::platform {

namespace {

// Closes the descriptor on every way out of Open, including the throws. A mapping stays valid
// after its descriptor is closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

MappedAsset::~MappedAsset() {
    // An empty asset holds no mapping, and munmap rejects a length of 0.
    if (data_ && size_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

PackagedAssets::PackagedAssets(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path PackagedAssets::PathOf(std::string_view name) const {
    if (name.empty()) throw std::invalid_argument("packaged asset: empty name");
    // A NUL would cut the path short when it is passed as a C string.
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        throw std::invalid_argument("packaged asset: bad name '" + std::string(name) + "'");
    const std::filesystem::path rel(std::string(name), std::filesystem::path::generic_format);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        throw std::invalid_argument("packaged asset: absolute name '" + std::string(name) + "'");
    // A trailing slash, as in "music/", yields an empty last part and is refused too.
    for (const auto& part : rel)
        if (part == "." || part == ".." || part.empty())
            throw std::invalid_argument("packaged asset: name leaves the folder '" + std::string(name) + "'");
    return root_ / rel;
}

std::shared_ptr<const MappedAsset> PackagedAssets::Open(std::string_view name) const {
    const auto path = PathOf(name);
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw IoError("packaged asset '" + std::string(name) + "': " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw IoError("packaged asset '" + std::string(name) + "': " + std::strerror(errno));
    // Opening a directory for reading can succeed, so the type is checked separately.
    if (!S_ISREG(st.st_mode)) throw IoError("packaged asset '" + std::string(name) + "': not a file");
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap fails for length 0, so an empty file becomes an asset with null data and size 0.
    if (size == 0) return std::make_shared<const MappedAsset>(MappedAsset::Key{}, std::string(name), nullptr, 0);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p == MAP_FAILED) throw IoError("packaged asset '" + std::string(name) + "': " + std::strerror(errno));
    return std::make_shared<const MappedAsset>(MappedAsset::Key{}, std::string(name),
                                               static_cast<const std::uint8_t*>(p), size);
}

}  // namespace bramble::platform
