#pragma once

// The download screens: the blocking screen the game waits on while an asset it needs arrives,
// the small progress ring over the text window while downloads run in the background, and the
// prompt that offers to download the remaining data now.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"
#include "ui/ui_flow.h"

namespace bramble {

class AssetDownloader;
class DownloadableAsset;
class UIDefine;

namespace platform {
class Image;
class Text;
class Toggle;
}  // namespace platform

// What the download screens need of the engine.
class DownloadScreenHost {
public:
    virtual ~DownloadScreenHost() = default;
    // en 0, jp 1, cn 2, tc 3.
    virtual std::int32_t language() const = 0;
    virtual AssetDownloader* downloader() const = 0;
    // The text window's canvas is shown.
    virtual bool advCanvasActive() const = 0;
    // The story goes on (a click on the text window).
    virtual void ClickADV() = 0;
    // Stores the preference "earlyDownload" (0 deny, 1 allow).
    virtual void SetEarlyDownload(std::int32_t value) = 0;
    // Leaves the game for the title, saving the reader's place first.
    virtual void ReturnToTitle() = 0;

    static inline DownloadScreenHost* current = nullptr;
};

// "{0:000}": megabytes (2^20 bytes) rounded, at least three digits.
std::string FormatMegabytes(double bytes);
// "p0": a whole percentage ("75%"); a ratio that is not a number shows 0%.
std::string FormatPercent(float ratio);

class UIDownload : public platform::Component, public IReturnScreenBlock {
public:
    static const char* const kMessageText[4];
    // Shown when the download keeps failing while the reader waits.
    static const char* const kFailedText[4];

    void Awake() override;
    void OnDisable() override;

    void Show(DownloadableAsset& neededAsset);
    void UpdateProgress(double downloadedBytes, const std::vector<DownloadableAsset*>& downloadQueue);
    void ResumeGame();
    // The download keeps failing: says so, and offers the way back to the title.
    void ShowFailure(const std::string& detail);

    bool BlockReturn() const override { return blockReturn_; }
    DownloadableAsset* neededAsset() const { return neededAsset_; }
    platform::Text* message() const { return message_; }
    platform::Text* progressPercents() const { return progressPercents_; }
    platform::Text* progressMegabytes() const { return progressMegabytes_; }
    platform::Image* fill() const { return fill_; }
    UIDefine* definition() const { return uid_.get(); }

private:
    std::unique_ptr<UIDefine> uid_;
    platform::Text* message_ = nullptr;
    platform::Text* progressPercents_ = nullptr;
    platform::Text* progressMegabytes_ = nullptr;
    platform::Image* fill_ = nullptr;
    platform::GameObject* titleButton_ = nullptr;
    DownloadableAsset* neededAsset_ = nullptr;
    bool blockReturn_ = false;
    platform::Connection progress_;
    platform::Connection finished_;
};

class UIDownloadProgress : public platform::Component {
public:
    static inline UIDownloadProgress* inst = nullptr;

    void Start() override;
    void OnDestroy() override;

    static void Hide();
    static void UpdateProgress(double downloadedBytes, const std::vector<DownloadableAsset*>& queue);
    void DoSetProgress(float p);
    void SetVisible(bool visible);
    bool visible() const;

    platform::Image* progressIndicator() const { return progressIndicator_; }
    platform::Text* text() const { return text_; }

private:
    platform::Image* progressIndicator_ = nullptr;
    platform::Text* text_ = nullptr;
    platform::Connection progress_;
};

class UIDownloadPrompt : public platform::Component {
public:
    static const char* const kMessageTemplate[4];

    void Awake() override;
    void OnDisable() override;

    void Show(const std::vector<DownloadableAsset*>& availableAssets);
    void Close(bool allowDownload);

    platform::Text* message() const { return message_; }
    platform::Toggle* skipCheckbox() const { return skip_; }
    bool allowDownload() const { return allowDownload_; }
    UIDefine* definition() const { return uid_.get(); }

private:
    std::unique_ptr<UIDefine> uid_;
    platform::Text* message_ = nullptr;
    platform::Toggle* skip_ = nullptr;
    bool allowDownload_ = false;
    bool shown_ = false;
};

// The objects of the three screens under their screen objects (texts, bar, ring), as the scene
// builds them: `download` and `prompt` are the screen stack's objects, `progressParent` holds the
// ring (over the text window).
void BuildDownloadScreens(platform::Scene& scene, platform::GameObject& download, platform::GameObject& prompt,
                          platform::GameObject& progressParent);

}  // namespace bramble
