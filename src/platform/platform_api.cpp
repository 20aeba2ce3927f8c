/*
 * Maps the device language to the player's language numbers and answers file dialog requests with
 * a refusal. The language is looked up through the shared services pointer on each call, so the
 * answer follows whichever services are set at that moment.
 */
#include "platform/platform_api.h"

namespace bramble::platform {

std::int32_t PlatformApi::UILangOf(SystemLanguage language) noexcept {
    switch (language) {
        case SystemLanguage::Japanese:
            return kJp;
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
            return kCn;
        case SystemLanguage::ChineseTraditional:
            return kTc;
        default:
            return kEn;
    }
}

std::int32_t PlatformApi::DefaultUILang() {
    return services_ ? UILangOf(services_->systemLanguage()) : kEn;
}

bool PlatformApi::BrowseOpen(std::string_view title, std::string& path, std::string_view filter) {
    (void)title;
    (void)filter;
    // Clearing keeps a caller that ignores the result from using an old path.
    path.clear();
    return false;
}

bool PlatformApi::BrowseSave(std::string_view title, std::string& path, std::string_view filter) {
    (void)title;
    (void)filter;
    path.clear();
    return false;
}

}  // namespace bramble::platform
