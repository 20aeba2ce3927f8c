// The screen stack's download openers: the blocking download screen and the download prompt,
// both opened only once the title screen has been entered and no movie plays.

#include "core/log.h"
#include "media/assets/downloader.h"
#include "platform/task.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

bool Shown(const platform::GameObject* o) { return o != nullptr && o->activeInHierarchy(); }

}  // namespace

bool UIFlow::RequireDownload(std::int32_t episodeNumber) {
    if (episodeNumber == 0) return true;
    DownloadableAsset* asset = DownloadableAsset::GetEpisode(episodeNumber);
    if (!asset) {
        log::Warning("No downloadable package for episode " + std::to_string(episodeNumber));
        return false;
    }
    if (asset->Downloaded()) return true;
    OpenDownload(*asset, true);
    return false;
}

void UIFlow::OpenDownload(DownloadableAsset& neededAsset, bool triggerDownload) {
    if (triggerDownload && host_) host_->ForceDownload(neededAsset);
    if (!download) {
        log::InfoOnce("The scene has no download screen; " + neededAsset.Filename + " is fetched unseen.");
        return;
    }
    // The task keeps only its arguments; the asset definitions live as long as the downloader.
    StartTask([](UIFlow* self, DownloadableAsset* asset) -> platform::Task {
        platform::WaitUntil moment([self] {
            return self->host_ == nullptr || (self->host_->titleEntered() && !self->host_->moviePlaying());
        });
        co_await moment;
        if (asset->Downloaded() || Shown(self->download)) co_return;
        self->CallScreen(*self->download, true, TransitionType::txf);
        if (self->host_) self->host_->ShowDownload(*asset);
    }(this, &neededAsset));
}

void UIFlow::OpenDownloadPrompt(std::vector<DownloadableAsset*> availableAssets) {
    if (!downloadprompt) {
        log::InfoOnce("The scene has no download prompt; downloads are offered in the background.");
        return;
    }
    StartTask([](UIFlow* self, std::vector<DownloadableAsset*> assets) -> platform::Task {
        platform::WaitUntil moment([self] {
            return self->host_ == nullptr || (self->host_->titleEntered() && !self->host_->moviePlaying());
        });
        co_await moment;
        if (Shown(self->downloadprompt)) co_return;
        self->CallScreen(*self->downloadprompt, false, TransitionType::txf);
        if (self->host_) self->host_->ShowDownloadPrompt(assets);
    }(this, std::move(availableAssets)));
}

}  // namespace bramble
