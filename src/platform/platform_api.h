#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/app_services.h"

namespace bramble::platform {

// Device questions of the player: its interface language and file dialogs.
class PlatformApi {
public:
    // The language numbers of the player: en 0, jp 1, cn 2, tc 3.
    static constexpr std::int32_t kEn = 0;
    static constexpr std::int32_t kJp = 1;
    static constexpr std::int32_t kCn = 2;
    static constexpr std::int32_t kTc = 3;

    // The app services the device language comes from (not owned; nullptr for none).
    static void SetAppServices(const AppServices* services) noexcept { services_ = services; }
    static const AppServices* appServices() noexcept { return services_; }
    static void ResetStatics() noexcept { services_ = nullptr; }

    // The device language as a player language: Japanese jp, Chinese and Chinese Simplified cn,
    // Chinese Traditional tc, any other (or no app services) en.
    static std::int32_t DefaultUILang();
    static std::int32_t UILangOf(SystemLanguage language) noexcept;

    // There are no file dialogs here: nothing is chosen, `path` is cleared and the result is false.
    static bool BrowseOpen(std::string_view title, std::string& path, std::string_view filter);
    static bool BrowseSave(std::string_view title, std::string& path, std::string_view filter);

private:
    static inline const AppServices* services_ = nullptr;
};

}  // namespace bramble::platform
