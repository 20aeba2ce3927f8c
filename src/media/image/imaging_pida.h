#pragma once

// Finding and opening image archives. An archive is outside input: every name length, offset
// and size of its index is checked against the file before anything is allocated or read.
//
// File layout (little-endian): the bytes 73 23 F2 6D, an unused 32-bit value, index entries
// (name: byte length as a 7-bit-encoded integer, then UTF-16LE text; u32 offset from the end of
// the index; u16 width, u16 height; i16 offset x, i16 offset y), a single 0 byte, then the data.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/stream_utils.h"
#include "media/image/pida_archive.h"

namespace bramble {

class ImagingPida {
public:
    static constexpr std::uint8_t kMagic[4] = {0x73, 0x23, 0xF2, 0x6D};

    // The path of the archive: the current language's folder, then "jp/", then the bare name,
    // each with ".pida", through the archive lookup list. IoError "Archive not found" otherwise.
    static std::string FindArchivePath(std::string_view fname);
    // The open stream of an archive path, or null.
    static std::unique_ptr<Stream> TryReadArchive(std::string_view path);
    // Opens an archive over the stream: with `loading` the stream stays open and slices are read
    // when needed, otherwise the file is read into memory. FormatError "not an image archive" or
    // "damaged image archive", naming `fname`.
    static std::unique_ptr<PidaArchive> Open(std::string fname, std::unique_ptr<Stream> stream, bool loading);
    // Reads the index from `bytes` (the start of the file) into the archive and sets its header
    // length. `complete` tells whether `bytes` is the whole file; when it is not and the index
    // runs past it, gives false (more bytes are needed).
    static bool ReadImageMetadata(std::span<const std::uint8_t> bytes, std::int64_t fileLength, bool complete,
                                  PidaArchive& archive);
};

}  // namespace bramble
