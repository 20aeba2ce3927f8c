/*
 * Finds out, while the object is constructed, where the application keeps its data and cache,
 * which language the user has and how much memory the machine has. The environment reader and the
 * memory file's path are parameters, so the same code runs on values supplied by the caller. Only
 * a missing home folder stops construction; a folder that cannot be created or a memory size that
 * cannot be read is logged and passed over.
 */
#include "platform/linux_app_services.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/log.h"

namespace bramble::platform {

namespace fs = std::filesystem;

namespace {

// A variable set to the empty string counts as not set, so callers go on to their next choice.
std::optional<std::string> NonEmpty(const LinuxAppServices::Environment& env, const std::string& name) {
    std::optional<std::string> value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::string HomeFolder(const LinuxAppServices::Environment& env) {
    if (auto home = NonEmpty(env, "HOME")) return *home;
    // No HOME: the password database's entry of this user.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; the fixed size is used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error code: the call returns 0 and leaves found null. pw_dir
    // points into buffer, so it is copied into the returned string before the buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    throw IoError("There is no home folder for the application's data (HOME is not set).");
}

// $variable when it is an absolute path, else the home folder joined with the fallback.
fs::path XdgFolder(const LinuxAppServices::Environment& env, const std::string& variable, const char* fallback) {
    if (auto value = NonEmpty(env, variable)) {
        fs::path p(*value);
        // A relative path would depend on the working directory, so it is reported and the
        // fallback is used.
        if (p.is_absolute()) return p;
        log::Warning(variable + " is not an absolute path and is ignored: " + *value);
    }
    // The home folder is looked up only at this point: with both XDG variables set to absolute
    // paths, a missing HOME does not matter.
    return fs::path(HomeFolder(env)) / fallback;
}

// Returns the path even when the folder could not be made, so a later write there can still fail.
// Trailing slashes are cut, but a lone "/" is kept.
std::string MakeFolder(const fs::path& folder) {
    fs::path p = (folder / kAppFolderName).lexically_normal();
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) log::Warning("Cannot create the folder " + p.string() + ": " + ec.message());
    std::string out = p.string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

LinuxAppServices::LinuxAppServices(std::string packagedAssetsPath)
    : LinuxAppServices(std::move(packagedAssetsPath), ProcessEnvironment(), "/proc/meminfo") {}

LinuxAppServices::LinuxAppServices(std::string packagedAssetsPath, Environment environment, std::string meminfoPath)
    : packaged_(std::move(packagedAssetsPath)) {
    persistent_ = MakeFolder(XdgFolder(environment, "XDG_DATA_HOME", ".local/share"));
    cache_ = MakeFolder(XdgFolder(environment, "XDG_CACHE_HOME", ".cache"));
    language_ = LanguageFromLocale(LocaleFromEnvironment(environment));

    std::ifstream in(meminfoPath, std::ios::binary);
    std::ostringstream text;
    // Copies the stream to its end without asking for a size, as files under /proc report a size
    // of zero.
    if (in) text << in.rdbuf();
    std::optional<std::int32_t> mb = in ? MemTotalMB(text.str()) : std::nullopt;
    if (mb) {
        memoryMB_ = *mb;
    } else {
        // memoryMB_ keeps the value it had before this constructor's body.
        log::Warning("Cannot read the memory size from " + meminfoPath);
    }
}

void LinuxAppServices::ReportFullyDrawn() {
    WindowlessAppServices::ReportFullyDrawn();
    log::Debug("The app is fully drawn.");
}

std::string LinuxAppServices::LocaleFromEnvironment(const Environment& environment) {
    // The order is the precedence of the locale variables. With LC_ALL empty, LC_MESSAGES unset
    // and LANG "de_DE.UTF-8", the result is "de_DE.UTF-8".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = NonEmpty(environment, name)) return *value;
    }
    return {};
}

// The first line that starts with the key decides: "MemTotal:  16384000 kB" gives 16384000 / 1024
// = 16000. A missing number or another unit gives no value, so a figure in an unknown unit is not
// taken for kibibytes.
std::optional<std::int32_t> LinuxAppServices::MemTotalMB(std::string_view meminfo) {
    constexpr std::string_view key = "MemTotal:";
    std::size_t at = 0;
    while (at < meminfo.size()) {
        std::size_t end = meminfo.find('\n', at);
        std::string_view line = meminfo.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // Moves on before the line is examined, so the continue below cannot loop on the same
        // line.
        at = end == std::string_view::npos ? meminfo.size() : end + 1;
        if (!line.starts_with(key)) continue;

        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::uint64_t kib = 0;
        auto [next, ec] = std::from_chars(line.data(), line.data() + line.size(), kib);
        if (ec != std::errc{} || next == line.data()) return std::nullopt;
        std::string_view unit(next, static_cast<std::size_t>(line.data() + line.size() - next));
        while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\t')) unit.remove_prefix(1);
        // The '\r' is cut as well, so a text with CRLF line ends still matches "kB".
        while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t' || unit.back() == '\r')) {
            unit.remove_suffix(1);
        }
        if (unit != "kB") return std::nullopt;
        std::uint64_t mib = kib / 1024;
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
        // Capped before the cast, since a larger count would not fit in 32 signed bits.
        return static_cast<std::int32_t>(mib > kMax ? kMax : mib);
    }
    return std::nullopt;
}

LinuxAppServices::Environment LinuxAppServices::ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        // Copied at once, because a later change to the environment may invalidate the pointer
        // from getenv.
        return std::string(value);
    };
}

}  // namespace bramble::platform
