/*
 * Answers the downloader's and the download screens' questions from the engine's state, and
 * carries their requests to the screen flow. Addresses and the CA file come from the preferences
 * file, while the download policy comes from the engine preferences. Constructing the object also
 * installs the static language source for downloadable assets, and destroying it removes that
 * source again. Where the screen flow or the preferences are absent, requests do nothing and
 * questions get a default.
 */
#include "engine/engine_downloads.h"

#include "core/log.h"
#include "engine/engine_main.h"
#include "platform/app_services.h"
#include "media/assets/pk_main.h"
#include "media/video/video.h"
#include "prefs/engine_prefs.h"
#include "prefs/preferences.h"
#include "screens/ui_adv.h"
#include "screens/ui_tip.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

// Gives an empty string when the preferences are not an object, the key is absent or its value is
// not a string, so a number stored under the key counts as not set.
std::string Setting(const char* key) {
    const auto& all = Preferences::All;
    if (!all.is_object()) return {};
    const auto it = all.find(key);
    return it != all.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

EngineDownloads::EngineDownloads(EngineMain& engine) : e_(engine) {
    // The lambda reads EngineMain::lang at each call, so a language switch needs no new
    // registration. Language 2 gives "cn"; a value outside 0 to 3 falls back to "en".
    DownloadableAsset::SetLanguageSource([] {
        static const char* const names[] = {"en", "jp", "cn", "tc"};
        const auto l = static_cast<std::int32_t>(EngineMain::lang);
        return std::string(l >= 0 && l <= 3 ? names[l] : "en");
    });
    current = this;
}

EngineDownloads::~EngineDownloads() {
    if (current == this) current = nullptr;
    DownloadableAsset::SetLanguageSource(nullptr);
}

platform::HttpClient& EngineDownloads::http() {
    if (platform::HttpClient* client = e_.environment().http) return *client;
    // Made on the first request without a network client and then kept in the member, because
    // callers receive a reference that must outlive this call.
    if (!offline_) offline_ = std::make_unique<platform::OfflineHttpClient>();
    return *offline_;
}

PkMain* EngineDownloads::packages() { return e_.pkmain.get(); }

std::filesystem::path EngineDownloads::cacheFolder() { return e_.app().temporaryCachePath(); }

std::int64_t EngineDownloads::systemMemoryMB() { return e_.app().systemMemorySizeMB(); }

AssetDownloader::EarlyDownload EngineDownloads::earlyDownload() {
    // Without preferences the value is 2, which ends up as Ask. 0 denies, 1 allows, and any other
    // stored number also asks.
    const std::int32_t v = e_.prefs ? e_.prefs->earlyDownload.value : 2;
    return v == 0 ? AssetDownloader::EarlyDownload::Deny
                  : v == 1 ? AssetDownloader::EarlyDownload::Allow : AssetDownloader::EarlyDownload::Ask;
}

// The list has two entries in fixed order, the server and then the fallback; an entry that is not
// set is an empty string, not left out.
std::vector<std::string> EngineDownloads::baseUrls() { return {Setting(kServerKey), Setting(kFallbackKey)}; }

std::string EngineDownloads::caFile() { return Setting(kCaFileKey); }

void EngineDownloads::OpenDownload(DownloadableAsset& neededAsset) {
    if (e_.uiflow) e_.uiflow->OpenDownload(neededAsset, false);
}

void EngineDownloads::OpenDownloadPrompt(std::vector<DownloadableAsset*> assets) {
    if (e_.uiflow) e_.uiflow->OpenDownloadPrompt(std::move(assets));
}

bool EngineDownloads::downloadScreenShown() {
    // A download screen that exists but is hidden, itself or through a parent, does not count as
    // shown.
    return e_.uiflow && e_.uiflow->download && e_.uiflow->download->activeInHierarchy();
}

void EngineDownloads::HideDownloadProgress() { UIDownloadProgress::Hide(); }

void EngineDownloads::DownloadFailing(const std::string& message) {
    if (!e_.uiflow || !e_.uiflow->download) return;
    if (auto* screen = e_.uiflow->download->GetComponent<UIDownload>()) screen->ShowFailure(message);
}

void EngineDownloads::ReportError(const std::string& message) { log::Error(message); }

void EngineDownloads::Notice(const std::string& message) {
    if (e_.environment().notice) e_.environment().notice(message);
    else log::Info(message);
}

std::int32_t EngineDownloads::language() const { return static_cast<std::int32_t>(EngineMain::lang); }

AssetDownloader* EngineDownloads::downloader() const { return e_.downloader; }

bool EngineDownloads::advCanvasActive() const {
    const platform::GameObject* canvas = e_.uiflow && e_.uiflow->adv ? e_.uiflow->adv->Find("AdvCanvas") : nullptr;
    return canvas && canvas->activeInHierarchy();
}

void EngineDownloads::ClickADV() { e_.ClickADV(true); }

void EngineDownloads::SetEarlyDownload(std::int32_t value) {
    // Without preferences there is nothing to change, so no save is requested either.
    if (!e_.prefs) return;
    e_.prefs->earlyDownload.Set(value);
    e_.DebouncedSaveGlobalData();
}

void EngineDownloads::ReturnToTitle() {
    // Asks first in game, and autosaves on yes.
    if (e_.uiflow) e_.uiflow->PromptTitle();
}

}  // namespace bramble
