#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream_utils.h"
#include "media/assets/asset_io.h"

namespace bramble {

// Reading a found asset whole. (AssetIO::FileRead and AssetIO::FileReadPGroup are declared in
// "media/assets/asset_io.h"; this header adds the whole-file forms callers use most.)

// Every byte of a stream from its current position to its end (its Length when it has one).
std::vector<std::uint8_t> ReadAllBytes(Stream& stream);

// The bytes of the first asset found under the kind's sub-directories, or nothing.
std::optional<std::vector<std::uint8_t>> FileReadAll(std::string_view path, AssetIO::SubDir kind);

}  // namespace bramble
