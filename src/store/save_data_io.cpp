/*
 * Keeps the save files in one folder on the local disk. Each operation checks the bare name it is
 * given, joins it to UserSaveDir and then works on that path, so the constructor has to settle
 * UserSaveDir before anything else runs. Writes stream through AtomicFileWriter, which leaves the
 * replaced version as a backup beside the file. Deleting and renaming therefore handle two paths,
 * the file and its backup, because ReadFileWithBackup would otherwise load content that no longer
 * belongs to the name.
 */
#include "store/save_data_io.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/error.h"
#include "core/log.h"

namespace bramble {
namespace fs = std::filesystem;

namespace {

constexpr const char* kVoiceBookmarks = "/Voice bookmarks";

// Names come from save lists and callers; none may reach outside the save directory.
void CheckName(const std::string& name) {
    // The explicit length 3 keeps the NUL character in the set; without it the string would end
    // after the backslash. Two dots are refused anywhere, so "a..dat" fails too, while an empty
    // name passes.
    const bool bad = name == "." || name.find("..") != std::string::npos ||
                     name.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
    if (bad)
        throw std::invalid_argument("Invalid save file name: \"" + name + "\"");
}

// FilePath turns an empty name into the save folder itself, which only EnumerateFiles wants; the
// operations on a single file refuse it here.
void CheckFileName(const std::string& name) {
    CheckName(name);
    if (name.empty())
        throw std::invalid_argument("A save file name is required");
}

[[noreturn]] void FailErrno(const std::string& what, const std::string& path, int err) {
    throw IoError(what + " " + path + ": " + std::strerror(err));
}

bool IsRegularFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A missing file counts as deleted, so a save that never had a backup can be removed the same way.
void Unlink(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        FailErrno("cannot delete", path.string(), errno);
}

// rename that refuses an existing target.
void RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    int err = errno;
    // An existing target gives EEXIST, which skips this fallback and is reported below. In the
    // fallback both names exist for a moment; if the old one cannot be removed, the new link is
    // taken back and the file keeps its old name.
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // No exclusive rename on this file system: a new link fails when the target exists.
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0)
                return;
            err = errno;
            ::unlink(to.c_str());
        } else {
            err = errno;
        }
    }
    FailErrno("cannot rename " + from.string() + " to", to.string(), err);
}

}  // namespace

SaveDataLocal::SaveDataLocal(const std::string& persistentDataPath) {
    // An absolute path keeps the folder fixed if the working directory changes later. Normalising
    // turns "/data/" plus "/SaveData" into "/data/SaveData".
    fs::path dir = fs::absolute(fs::path(persistentDataPath + "/SaveData")).lexically_normal();
    std::string text = dir.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    UserSaveDir = text;
    CheckDir();
    // Writes killed half-way (a crash, a power cut) leave temporary files; they go now.
    try {
        RemoveStaleStaging(UserSaveDir);
    } catch (const std::exception& e) {
        log::Warning(std::string("The unfinished writes of ") + UserSaveDir + " stay: " + e.what());
    }
}

void SaveDataLocal::CheckDir() {
    std::error_code ec;
    if (fs::exists(UserSaveDir, ec))
        return;
    // A folder that is merely absent leaves ec clear, so this catches only a failed check.
    if (ec)
        throw IoError("cannot check " + UserSaveDir + ": " + ec.message());
    fs::create_directories(UserSaveDir, ec);
    if (!ec)
        fs::create_directory(UserSaveDir + kVoiceBookmarks, ec);
    if (ec)
        throw IoError("cannot create " + UserSaveDir + ": " + ec.message());
}

std::string SaveDataLocal::FilePath(const std::string& name) const {
    CheckName(name);
    return name.empty() ? UserSaveDir : UserSaveDir + "/" + name;
}

std::unique_ptr<Stream> SaveDataLocal::ReadFile(const std::string& name, std::int64_t) {
    CheckFileName(name);
    return std::make_unique<FileStream>(FilePath(name), FileStream::Mode::Read);
}

bool SaveDataLocal::WriteFile(const std::string& name, Stream& data) {
    CheckFileName(name);
    // If the copy or the commit throws, the writer's destructor removes the temporary file and the
    // old save stays. Failure reaches the caller as an exception, not as false.
    AtomicFileWriter writer(FilePath(name));
    StreamUtils::Copy(data, writer);
    writer.Commit();
    return true;
}

// Looks at the file alone: a name with only a backup left is reported as absent, though
// ReadFileWithBackup can still load it.
bool SaveDataLocal::ExistFile(const std::string& name) {
    CheckFileName(name);
    return IsRegularFile(FilePath(name));
}

std::vector<std::string> SaveDataLocal::EnumerateFiles(const std::string& name) {
    const std::string dir = FilePath(name);
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A separate error code lets an entry whose type cannot be read be skipped without ending
        // the listing; ec is kept for the iteration itself.
        std::error_code typeEc;
        if (it->is_regular_file(typeEc))
            names.push_back(it->path().filename().string());
    }
    if (ec)
        throw IoError("cannot list " + dir + ": " + ec.message());
    return names;
}

void SaveDataLocal::DeleteFile(const std::string& name) {
    CheckFileName(name);
    const fs::path path = FilePath(name);
    // The backup goes first, so that a deleted file can never come back from it.
    Unlink(BackupPath(path));
    Unlink(path);
}

void SaveDataLocal::RenameFile(const std::string& oldName, const std::string& newName) {
    CheckFileName(oldName);
    CheckFileName(newName);
    const fs::path from = FilePath(oldName);
    const fs::path to = FilePath(newName);
    if (!IsRegularFile(from))
        FailErrno("cannot rename", from.string(), ENOENT);
    RenameNoReplace(from, to);
    // The backup travels with its file; a stale one under the new name must not stand in for it.
    const fs::path oldBackup = BackupPath(from);
    const fs::path newBackup = BackupPath(to);
    // The file already has its new name here, so trouble with the backup is logged instead of
    // thrown, and both backups are dropped rather than left under the wrong name.
    try {
        if (IsRegularFile(oldBackup)) {
            if (::rename(oldBackup.c_str(), newBackup.c_str()) != 0)
                FailErrno("cannot move the backup", oldBackup.string(), errno);
        } else {
            Unlink(newBackup);
        }
    } catch (const IoError& e) {
        log::Warning(e.what());
        ::unlink(oldBackup.c_str());
        ::unlink(newBackup.c_str());
    }
    SyncDirectory(UserSaveDir);
}

LoadedFile SaveDataLocal::ReadFileWithBackup(const std::string& name, const ContentCheck& check) {
    CheckFileName(name);
    return LoadFileWithBackup(FilePath(name), check);
}

}  // namespace bramble
