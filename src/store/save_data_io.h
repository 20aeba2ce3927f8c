#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream_utils.h"
#include "store/atomic_file.h"

namespace bramble {

// The file operations the save logic uses on the one save directory. Names are relative to that
// directory and used as they stand.
class SaveDataIO {
  public:
    virtual ~SaveDataIO() = default;

    // Opens an existing file for reading; the caller owns the stream. The length hint is ignored.
    virtual std::unique_ptr<Stream> ReadFile(const std::string& name,
                                             std::int64_t lengthHint = 0) = 0;
    // Replaces the file with the whole of `data` (a seekable source is rewound first). Returns
    // true; a failure throws IoError and leaves the previous content of the file in place.
    virtual bool WriteFile(const std::string& name, Stream& data) = 0;
    virtual bool ExistFile(const std::string& name) = 0;
    // Bare names of the regular files directly in the named directory ("" = the save directory).
    virtual std::vector<std::string> EnumerateFiles(const std::string& name) = 0;
    // Deletes the file; a missing file is no error.
    virtual void DeleteFile(const std::string& name) = 0;
    // Moves a file to a new name that must not exist yet (IoError otherwise).
    virtual void RenameFile(const std::string& oldName, const std::string& newName) = 0;

  protected:
    SaveDataIO() = default;
    SaveDataIO(const SaveDataIO&) = default;
    SaveDataIO& operator=(const SaveDataIO&) = default;
};

// The save directory "<persistent data folder>/SaveData" on the local file system.
//
// A name never leaves the directory: one holding a path separator, a NUL or "..", or one that is
// "." is refused with std::invalid_argument. Writes are atomic (AtomicFileWriter), so the folder
// also holds the sub-folders ".staging" and ".backup"; a file's backup follows it through
// DeleteFile and RenameFile. Errors of the file system reach the caller as IoError.
class SaveDataLocal final : public SaveDataIO {
  public:
    // `persistentDataPath`: the application's persistent data folder. Opening the folder removes
    // the temporary files of writes that were killed (RemoveStaleStaging).
    explicit SaveDataLocal(const std::string& persistentDataPath);

    // Absolute, normalised path of the save directory (no trailing separator).
    std::string UserSaveDir;

    // Creates the directory and its "Voice bookmarks" sub-folder when the directory is missing;
    // a present directory is left as it is, even without the sub-folder.
    void CheckDir();
    // UserSaveDir combined with `name` ("" gives the directory itself).
    std::string FilePath(const std::string& name) const;

    std::unique_ptr<Stream> ReadFile(const std::string& name, std::int64_t lengthHint = 0) override;
    bool WriteFile(const std::string& name, Stream& data) override;
    bool ExistFile(const std::string& name) override;
    std::vector<std::string> EnumerateFiles(const std::string& name) override;
    void DeleteFile(const std::string& name) override;
    void RenameFile(const std::string& oldName, const std::string& newName) override;

    // The whole content of a file, from its backup when the file is missing, unreadable or
    // refused by `check` (see LoadFileWithBackup).
    LoadedFile ReadFileWithBackup(const std::string& name, const ContentCheck& check = {});
};

}  // namespace bramble
