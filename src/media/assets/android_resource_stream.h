#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/stream_utils.h"
#include "platform/packaged_assets.h"

namespace bramble {

// One packaged app asset as a seekable read-only stream: the platform maps the asset into memory
// and reads copy straight from the mapping. A read never goes past the end of the mapped asset
// (it returns fewer bytes there, 0 at or beyond the end). The stream has no length; seeking from
// the end is not supported. No lock of its own: the package reader locks around its reads.
class AndroidResourceStream final : public Stream {
public:
    // Maps the asset; the platform's error passes to the caller when it is missing.
    AndroidResourceStream(const platform::PackagedAssets& assets, std::string_view name);

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    using Stream::Write;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t Length() const override;  // not supported
    bool CanSeek() const override { return true; }

    // The size of the mapped asset.
    std::int64_t MappedSize() const { return static_cast<std::int64_t>(buffer_->size()); }

private:
    std::shared_ptr<const platform::MappedAsset> buffer_;
    const std::uint8_t* pointer_;
    std::int64_t position_ = 0;
};

}  // namespace bramble
