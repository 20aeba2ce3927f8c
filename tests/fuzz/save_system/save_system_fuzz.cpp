// Loads the input as "system.dat" (as it stands, and compressed as a container's content) and
// as a slot file. Nothing may escape: an unreadable system file is kept aside, a bad save refused.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/stream_utils.h"
#include "state/backlog.h"
#include "state/save_container.h"
#include "state/save_data_file.h"
#include "script/script_flags.h"

namespace {

using namespace bramble;

// The save folder in memory.
class MemoryIO final : public SaveDataIO {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Returns a new stream over the stored bytes. A name that is not in the map throws IoError
    // instead of giving a null stream.
    std::unique_ptr<Stream> ReadFile(const std::string& name, std::int64_t) override {
        auto it = files.find(name);
        if (it == files.end())
            throw IoError("missing " + name);
        return std::make_unique<MemoryStream>(it->second);
    }
    bool WriteFile(const std::string& name, Stream& data) override {
        MemoryStream m;
        // The stream may arrive positioned at its end, so it is rewound first; otherwise the copy
        // could miss bytes.
        data.Seek(0, SeekOrigin::Begin);
        StreamUtils::Copy(data, m);
        files[name] = m.TakeData();
        return true;
    }
    bool ExistFile(const std::string& name) override { return files.contains(name); }
    std::vector<std::string> EnumerateFiles(const std::string&) override {
        std::vector<std::string> n;
        for (const auto& [k, v] : files) n.push_back(k);
        return n;
    }
    void DeleteFile(const std::string& name) override { files.erase(name); }
    void RenameFile(const std::string& a, const std::string& b) override {
        // A rename never overwrites: an existing target throws, and so does a missing source.
        // Renaming a file to its own name also fails, since the target then exists.
        if (files.contains(b) || !files.contains(a))
            throw IoError("cannot rename");
        files[b] = std::move(files[a]);
        files.erase(a);
    }
};

struct Host : SaveDataFile::Host {
    // The text is imported into a temporary ScriptFlags, so the flag parser runs on the input but
    // no flags carry over to the next one.
    void ImportGlobalFlags(std::string_view t) override { ScriptFlags f(true); f.Import(t); }
    std::vector<std::uint8_t> CaptureThumbnail() override { return {1, 2, 3}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    std::vector<std::uint8_t> wrapped;
    try {
        // If compression throws, wrapped stays empty and the second round of the loop runs on
        // empty files.
        wrapped = CompressSave(input);
    } catch (const FormatError&) {
    }
    // The cast gives both pointers the same const type, which the braced list needs to deduce its
    // element type.
    for (const std::vector<std::uint8_t>* bytes : {&input, static_cast<const std::vector<std::uint8_t>*>(&wrapped)}) {
        auto io = std::make_unique<MemoryIO>();
        // The files are filled through this reference before io is moved into the SaveDataFile,
        // which leaves io null.
        MemoryIO& mem = *io;
        mem.files["system.dat"] = *bytes;
        // The number in this name matches the slot that LoadFile(3) asks for below.
        mem.files["Vestory 000003.dat"] = *bytes;
        // Host and backlog are declared before the SaveDataFile that is given their addresses, so
        // they are destroyed after it.
        Host host;
        Backlog backlog;
        SaveDataFile file(std::move(io));
        file.SetHost(&host);
        file.SetBacklog(&backlog);
        file.LoadGlobalData();
        (void)file.EnumerateSaves(SaveDataFile::Type::SaveFile);
        (void)file.LoadFile(3);
        // Whatever was loaded, even a system file that could not be read, saving must still
        // succeed.
        if (!file.SaveGlobalData())
            __builtin_trap();
    }
    return 0;
}
