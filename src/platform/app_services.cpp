/*
 * Decides whether the app may quit, checks screen and frame settings before storing them, and maps
 * locale names to a language. A quit request runs the installed handler under a re-entrancy flag
 * and may end in quitAccepted_, which nothing here resets. The setters throw before they write, so
 * a rejected value leaves the old one in place.
 */
#include "platform/app_services.h"

#include <stdexcept>
#include <utility>

namespace bramble::platform {

void AppServices::RequestQuit() {
    // Counted ahead of the early returns, so nested, refused and repeated requests show in
    // quitRequestCount() too.
    ++quitRequests_;
    if (quitAccepted_) return;
    if (inQuitHandler_) {
        // The handler itself asked again (it started the quit): answer after it returns.
        quitAskedAgain_ = true;
        return;
    }
    if (!quitHandler_) {
        quitAccepted_ = true;
        return;
    }
    // Clears the flag on scope exit even when the handler throws; left set, it would make later
    // requests look nested and they would never reach the handler.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    };
    quitAskedAgain_ = false;
    bool accepted = false;
    {
        Guard guard(inQuitHandler_);
        accepted = quitHandler_();
    }
    // Asks again only after a refusal, so one outer request calls the handler at most twice. A
    // request made during the second call sets quitAskedAgain_ once more, but the reset below
    // discards it.
    if (!accepted && quitAskedAgain_) {
        quitAskedAgain_ = false;
        Guard guard(inQuitHandler_);
        accepted = quitHandler_();
    }
    quitAskedAgain_ = false;
    if (accepted) quitAccepted_ = true;
}

void WindowlessAppServices::SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) {
    // Goes first because it throws on a bad size, and fullScreen_ must then keep its value.
    SetScreenSize(width, height);
    fullScreen_ = fullScreen;
}

void WindowlessAppServices::SetVSyncCount(std::int32_t count) {
    if (count < 0 || count > 4) throw std::out_of_range("The vertical-sync count must be 0 to 4.");
    vSyncCount_ = count;
}

void WindowlessAppServices::SetScreenSize(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) throw std::invalid_argument("A screen size must be at least 1 x 1.");
    width_ = width;
    height_ = height;
}

HeadlessAppServices::HeadlessAppServices(AppFolders folders, SystemLanguage language, std::int32_t memoryMB)
    : folders_(std::move(folders)), language_(language), memoryMB_(memoryMB) {}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace

SystemLanguage LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier], or a tag such as "zh-Hant-TW".
    std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    std::vector<std::string_view> parts;
    while (!name.empty()) {
        std::size_t cut = name.find_first_of("_-");
        parts.push_back(name.substr(0, cut));
        name = cut == std::string_view::npos ? std::string_view{} : name.substr(cut + 1);
    }
    // Catches both "" (no parts) and "_US" (an empty first part).
    if (parts.empty() || parts[0].empty()) return SystemLanguage::Unknown;
    std::string_view language = parts[0];
    if (EqualsNoCase(language, "c") || EqualsNoCase(language, "posix")) return SystemLanguage::Unknown;
    if (EqualsNoCase(language, "en")) return SystemLanguage::English;
    if (EqualsNoCase(language, "ja")) return SystemLanguage::Japanese;
    if (!EqualsNoCase(language, "zh")) return SystemLanguage::Other;

    // A script, when given, decides; otherwise the territory.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Scanning all parts for a script before looking at territories makes "zh-Hans-HK"
        // Simplified although "hk" alone means Traditional.
        if (EqualsNoCase(parts[i], "hant")) return SystemLanguage::ChineseTraditional;
        if (EqualsNoCase(parts[i], "hans")) return SystemLanguage::ChineseSimplified;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (EqualsNoCase(parts[i], "tw") || EqualsNoCase(parts[i], "hk") || EqualsNoCase(parts[i], "mo")) {
            return SystemLanguage::ChineseTraditional;
        }
    }
    return SystemLanguage::ChineseSimplified;
}

}  // namespace bramble::platform
