/*
 * Locates an image archive through the asset lookup and reads its index into a PidaArchive backed
 * by either the whole file in memory or the open stream. Open drives the work: it hands the
 * leading bytes to ReadImageMetadata, which walks them with a bounds-checked IndexReader. When the
 * index outruns a partial buffer, the reader throws NeedMore, the parse reports false, and Open
 * retries from the start with a buffer up to four times larger. Damage found in the index surfaces
 * as FormatError.
 */
#include "media/image/imaging_pida.h"

#include <algorithm>
#include <vector>

#include "core/error.h"
#include "core/utf8.h"
#include "media/assets/asset_io.h"
#include "media/assets/util_text.h"
#include "media/image/imaging.h"

namespace bramble {

namespace {

// Later attempts grow fourfold: a file of 1 MiB is tried at 65536, 262144 and then 1048576 bytes,
// as far as its index needs.
constexpr std::size_t kFirstIndexRead = 64 * 1024;

// The index ran past the bytes at hand.
struct NeedMore {};

class IndexReader {
public:
    // The bytes and the name are not copied, so both must outlive the reader.
    IndexReader(std::span<const std::uint8_t> bytes, std::int64_t fileLength, bool complete, const std::string& name)
        : bytes_(bytes), fileLength_(fileLength), complete_(complete), name_(name) {}

    // pos_ never passes the buffer size, so the subtraction cannot wrap. Running out is damage
    // only when the buffer already covers the file; before that it is a request for more bytes.
    void Require(std::size_t n) {
        if (n <= bytes_.size() - pos_) return;
        if (!complete_ && static_cast<std::int64_t>(bytes_.size()) < fileLength_) throw NeedMore{};
        Damaged("the index runs past the end of the file");
    }
    std::uint8_t U8() {
        Require(1);
        return bytes_[pos_++];
    }
    std::uint64_t LE(std::size_t n) {
        Require(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    // Each byte carries seven bits, lowest group first, and a set top bit means another follows:
    // AC 02 gives 44 + (2 << 7) = 300. A fifth byte with its top bit still set is damage.
    std::uint64_t Varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const std::uint8_t b = U8();
            value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return value;
        }
        Damaged("a name length is malformed");
    }
    std::span<const std::uint8_t> Bytes(std::size_t n) {
        Require(n);
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::size_t position() const { return pos_; }
    std::int64_t fileLength() const { return fileLength_; }

    [[noreturn]] void Damaged(const std::string& why) const {
        throw FormatError("damaged image archive \"" + name_ + "\": " + why);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::int64_t fileLength_;
    bool complete_;
    const std::string& name_;
    std::size_t pos_ = 0;
};

// UTF-16LE to UTF-8; unpaired surrogates and an odd last byte become U+FFFD.
std::string FromUtf16(std::span<const std::uint8_t> bytes) {
    std::string out;
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = static_cast<char32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        // A high surrogate is joined only with a low one right after it: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. Without a partner it is replaced alone, and the next unit is
        // read on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t lo = static_cast<char32_t>(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                utf8::Append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        utf8::Append(out, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : u);
    }
    if (bytes.size() % 2 != 0) utf8::Append(out, U'\uFFFD');
    return out;
}

}  // namespace

std::string ImagingPida::FindArchivePath(std::string_view fname) {
    std::vector<std::string> candidates;
    if (const char* folder = Imaging::LanguageFolder(UtilText::CurrentLanguage())) {
        candidates.push_back(std::string(folder) + "/" + std::string(fname) + ".pida");
    }
    candidates.push_back("jp/" + std::string(fname) + ".pida");
    candidates.push_back(std::string(fname) + ".pida");
    for (const std::string& candidate : candidates) {
        std::optional<std::string> found;
        // The lookup must both succeed and fill in a path; otherwise the next candidate is tried.
        if (AssetIO::FileRead(candidate, AssetIO::SubDir::ar, found) && found) return *found;
    }
    throw IoError("Archive not found: " + std::string(fname));
}

std::unique_ptr<Stream> ImagingPida::TryReadArchive(std::string_view path) {
    return AssetIO::FileReadPGroup(path);
}

bool ImagingPida::ReadImageMetadata(std::span<const std::uint8_t> bytes, std::int64_t fileLength, bool complete,
                                    PidaArchive& archive) {
    IndexReader r(bytes, fileLength, complete, archive.Name);
    try {
        const auto magic = r.Bytes(4);
        if (!std::equal(magic.begin(), magic.end(), kMagic)) {
            throw FormatError("This is not a VOZI archive");
        }
        r.LE(4);  // not used
        struct Entry {
            std::string name;
            PidaArchive::Image image;
        };
        std::vector<Entry> entries;
        for (;;) {
            const std::uint64_t nameBytes = r.Varint();
            // A zero length is the terminator, so an entry cannot have an empty name.
            if (nameBytes == 0) break;
            // The name and its 12 bytes of fields must fit in what is left of the file.
            if (nameBytes + 12 > static_cast<std::uint64_t>(fileLength) - r.position()) {
                r.Damaged("a name length exceeds the file");
            }
            Entry e;
            e.name = FromUtf16(r.Bytes(static_cast<std::size_t>(nameBytes)));
            e.image.Offset = static_cast<std::uint32_t>(r.LE(4));
            e.image.Width = static_cast<std::uint16_t>(r.LE(2));
            e.image.Height = static_cast<std::uint16_t>(r.LE(2));
            e.image.OffsetX = static_cast<std::int16_t>(r.LE(2));
            e.image.OffsetY = static_cast<std::int16_t>(r.LE(2));
            // Sizes are derived from neighbouring offsets, so these may repeat but not fall; a
            // drop would give a negative size.
            if (!entries.empty() && e.image.Offset < entries.back().image.Offset) {
                r.Damaged("image offsets go backwards");
            }
            entries.push_back(std::move(e));
        }
        const auto header = static_cast<std::int64_t>(r.position());
        const std::int64_t dataLength = fileLength - header;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PidaArchive::Image& image = entries[i].image;
            if (static_cast<std::int64_t>(image.Offset) > dataLength) r.Damaged("an image lies past the end of the file");
            // An image ends where the next begins, and the last runs to the end of the data:
            // offsets 0, 100 and 250 with 400 data bytes give sizes 100, 150 and 150. Equal
            // offsets give the earlier image size 0.
            const std::int64_t end = i + 1 < entries.size() ? entries[i + 1].image.Offset : dataLength;
            image.ByteSize = end - image.Offset;
        }
        // The index has passed its checks by now, so a failed or repeated parse leaves the
        // archive's earlier entries alone.
        archive.images.clear();
        for (Entry& e : entries) archive.AddImage(std::move(e.name), e.image);
        archive.HeaderLength = header;
        return true;
    } catch (const NeedMore&) {
        return false;
    }
}

std::unique_ptr<PidaArchive> ImagingPida::Open(std::string fname, std::unique_ptr<Stream> stream, bool loading) {
    if (!stream) throw IoError("Archive not found: " + fname);
    auto archive = std::make_unique<PidaArchive>(std::move(fname));
    const std::int64_t length = stream->Length();
    if (length < 4) throw FormatError("not an image archive: \"" + archive->Name + "\"");
    if (!loading) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        stream->Seek(0, SeekOrigin::Begin);
        if (stream->Read(bytes) != bytes.size()) throw IoError("Archive read failed: " + archive->Name);
        // With the whole file at hand the parse cannot ask for more, so it returns true or throws
        // and the result needs no test. It must run before the bytes are moved into the source.
        ReadImageMetadata(bytes, length, true, *archive);
        archive->Source = std::make_unique<ByteArray>(std::move(bytes));
        stream.reset();  // in memory: the file is closed
        return archive;
    }
    // Streaming: only the index is read now, in growing pieces until it is whole.
    std::size_t chunk = kFirstIndexRead;
    for (;;) {
        const auto size = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(chunk)));
        std::vector<std::uint8_t> head(size);
        stream->Seek(0, SeekOrigin::Begin);
        if (stream->Read(head) != head.size()) throw IoError("Archive read failed: " + archive->Name);
        // Once the buffer covers the file, the parse returns true or throws, so the loop ends.
        if (ReadImageMetadata(head, length, static_cast<std::int64_t>(size) == length, *archive)) break;
        chunk *= 4;
    }
    stream->Seek(0, SeekOrigin::Begin);
    archive->Source = std::make_unique<ByteStream>(std::move(stream));
    return archive;
}

}  // namespace bramble
