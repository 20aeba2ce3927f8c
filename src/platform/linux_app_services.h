#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_services.h"

// The app services of a Linux desktop:
//   persistent data  $XDG_DATA_HOME/bramble   (default ~/.local/share/bramble)
//   temporary cache  $XDG_CACHE_HOME/bramble  (default ~/.cache/bramble)
//   packaged assets  the game folder given by the caller
//   language         the first set of LC_ALL, LC_MESSAGES, LANG
//   memory           MemTotal of /proc/meminfo
// An XDG variable that is empty or not an absolute path is ignored, as the XDG rules say. Both
// folders are created when missing. Screen and frame settings are kept in memory until a window
// backend takes them over.
namespace bramble::platform {

inline constexpr const char* kAppFolderName = "bramble";

class LinuxAppServices final : public WindowlessAppServices {
public:
    // Reads an environment variable; nullopt when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    // The process environment and /proc/meminfo. Throws IoError when neither the XDG variables
    // nor a home folder give the data folders.
    explicit LinuxAppServices(std::string packagedAssetsPath);
    LinuxAppServices(std::string packagedAssetsPath, Environment environment, std::string meminfoPath);

    const std::string& persistentDataPath() const override { return persistent_; }
    const std::string& temporaryCachePath() const override { return cache_; }
    const std::string& packagedAssetsPath() const override { return packaged_; }
    SystemLanguage systemLanguage() const override { return language_; }
    std::int32_t systemMemorySizeMB() const override { return memoryMB_; }

    void ReportFullyDrawn() override;

    // The variable that sets the language messages use: the first non-empty of LC_ALL,
    // LC_MESSAGES, LANG ("" when none is).
    static std::string LocaleFromEnvironment(const Environment& environment);
    // MemTotal in MiB from the text of /proc/meminfo; nullopt when it is missing or malformed.
    static std::optional<std::int32_t> MemTotalMB(std::string_view meminfo);

    static Environment ProcessEnvironment();

private:
    std::string persistent_;
    std::string cache_;
    std::string packaged_;
    SystemLanguage language_ = SystemLanguage::Unknown;
    std::int32_t memoryMB_ = 0;
};

}  // namespace bramble::platform
