/*
 * Drives a full screen that waits for one asset, a small ring that fades in while the text window
 * is up, and a yes/no prompt. BuildDownloadScreens creates the text objects before it adds the
 * components, because Awake and Start look them up by name. The downloader's progress signal then
 * hands the waiting screen and the ring a byte count and the queue, from which they work out their
 * own ratios. Engine calls go through DownloadScreenHost::current, which may be null. The waiting
 * screen and the prompt leave through UIFlow only while they are its top screen.
 */
#include "menus/ui_download.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/log.h"
#include "media/assets/downloader.h"
#include "media/image/animator.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "ui/ui_define.h"

namespace bramble {

namespace {

constexpr double kMegabyte = 1048576.0;

// The result indexes the four-entry text tables, so a missing host or a value outside 0..3 falls
// back to 0 (English) instead of reading past an array.
std::int32_t Lang() {
    const std::int32_t l = DownloadScreenHost::current ? DownloadScreenHost::current->language() : 0;
    return l >= 0 && l <= 3 ? l : 0;
}

// Replaces "{0}" in a template.
std::string Format(std::string_view templ, const std::string& value) {
    std::string out(templ);
    // Only the first placeholder is replaced, 3 being the length of "{0}". A template without one
    // comes back unchanged.
    if (const auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
    return out;
}

// A null asset or a negative size counts as 0 bytes, so adding an asset never lowers a sum.
double SizeOf(const DownloadableAsset* a) { return a ? static_cast<double>(std::max<std::int64_t>(a->Size, 0)) : 0.0; }

// The position is relative to the anchors the new object starts with. A caller that changes the
// anchors has to set it again, as the ring in BuildDownloadScreens does.
platform::GameObject& Child(platform::Scene& scene, platform::GameObject& parent, std::string name, platform::Vector2 pos,
                            platform::Vector2 size) {
    platform::GameObject& o = scene.CreateUIObject(std::move(name), &parent);
    o.SetLayer(parent.layer());
    o.rectTransform()->SetSizeDelta(size);
    o.rectTransform()->SetAnchoredPosition(pos);
    return o;
}

platform::Text& AddText(platform::GameObject& o, int size, platform::Color color) {
    auto& t = o.AddComponent<platform::Text>();
    t.SetFontSize(size);
    t.SetColor(color);
    t.SetAlignment(platform::TextAlignment::MiddleCenter);
    return t;
}

// Null when the object is missing or carries no Text, so callers test the result before using it.
platform::Text* TextOf(platform::GameObject& root, std::string_view name) {
    platform::GameObject* o = root.Find(name);
    return o ? o->GetComponent<platform::Text>() : nullptr;
}

}  // namespace

// Negative and non-finite input becomes 0 before the rounding. 7340032 bytes / 1048576 = 7 gives
// "007", and 1610612736 bytes give "1536": the width is a minimum, so larger numbers are not cut.
std::string FormatMegabytes(double bytes) {
    const double mb = std::isfinite(bytes) ? std::max(0.0, bytes) / kMegabyte : 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(std::llround(mb)));
    return buf;
}

std::string FormatPercent(float ratio) {
    if (!std::isfinite(ratio)) ratio = 0;
    return std::to_string(std::lround(std::clamp(ratio, 0.0f, 1.0f) * 100.0f)) + "%";
}

// --- UIDownload ---

const char* const UIDownload::kMessageText[4] = {"Downloading assets...", "データをダウンロードしています。",
                                                 "正在下载数据。", "正在下載數據。"};
namespace {

const char* const kTitleCaption[4] = {"Title", "タイトル", "标题", "標題"};
const char* const kYesCaption[4] = {"Yes", "はい", "是", "是"};
const char* const kNoCaption[4] = {"No", "いいえ", "否", "否"};
const char* const kRememberCaption[4] = {"Remember my answer", "次回から確認しない", "记住我的选择", "記住我的選擇"};

// A caption over a button built by a definition (the button's pictures carry no words).
platform::Text* Caption(platform::GameObject& button) {
    // A caption made by an earlier call is reused, so showing a screen again changes its words
    // instead of stacking a second text on the button.
    if (platform::GameObject* o = button.Find("caption")) return o->GetComponent<platform::Text>();
    platform::GameObject& o = button.scene().CreateUIObject("caption", &button);
    o.SetLayer(button.layer());
    auto* rt = o.rectTransform();
    // Anchors in opposite corners and a zero size delta stretch the caption over the whole button,
    // whatever its size.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    auto& t = AddText(o, 34, platform::Color(0.1f, 0.1f, 0.1f, 1.0f));
    return &t;
}

}  // namespace

const char* const UIDownload::kFailedText[4] = {
    "The download failed. It is tried again; choose Title to leave.",
    "ダウンロードに失敗しました。再試行しています。タイトルに戻るには「タイトル」を選んでください。",
    "下载失败。正在重试；选择“标题”可返回标题画面。", "下載失敗。正在重試；選擇「標題」可返回標題畫面。"};

void UIDownload::Awake() {
    platform::GameObject& root = gameObject();
    uid_ = std::make_unique<UIDefine>(*root.rectTransform());
    // A definition that cannot be read is logged and the screen carries on without it. That is why
    // the lookups below test both the element and its object.
    try {
        uid_->ReadDef("download.csv");
    } catch (const std::exception& e) {
        log::Error(std::string("The download screen's definition could not be read: ") + e.what());
    }
    if (UIDefine::UIElement* f = uid_->Find("fill"); f && f->obj) {
        fill_ = f->obj->GetComponent<platform::Image>();
        if (fill_) {
            // The fill amount acts on a filled image, so the type and the direction are set here;
            // UpdateProgress then only changes the amount.
            fill_->type = platform::Image::Type::Filled;
            fill_->fillMethod = platform::Image::FillMethod::Horizontal;
            fill_->SetFillAmount(0.0f);
        }
    }
    // The order matters: the later call takes the first place, so "bg" ends up drawn behind "box",
    // and both behind their other siblings.
    for (const char* name : {"box", "bg"})
        if (UIDefine::UIElement* e = uid_->Find(name); e && e->obj) e->obj->SetAsFirstSibling();
    if (UIDefine::UIElement* t = uid_->Find("title"); t && t->obj) {
        titleButton_ = t->obj.get();
        // The host is looked up at the click, not captured, so the button follows a host that was
        // set or replaced after Awake.
        t->AssignBtnAction([] {
            if (DownloadScreenHost::current) DownloadScreenHost::current->ReturnToTitle();
        });
        t->AssignSfx(std::string("cancel"));
        // The button stays hidden during a normal wait; ShowFailure brings it out and gives it its
        // caption.
        titleButton_->SetActive(false);
    }
    message_ = TextOf(root, "message");
    progressPercents_ = TextOf(root, "progressPercents");
    progressMegabytes_ = TextOf(root, "progressMegabytes");
}

// Arms the screen for one asset, which is kept by pointer and not owned. The old connections are
// dropped first, so calling this again while the screen is still up leaves neither handler
// listening for the previous asset.
void UIDownload::Show(DownloadableAsset& neededAsset) {
    neededAsset_ = &neededAsset;
    progress_.Disconnect();
    finished_.Disconnect();
    if (AssetDownloader* d = DownloadScreenHost::current ? DownloadScreenHost::current->downloader() : nullptr) {
        progress_ = d->UpdateDownloadProgress.Connect(
            [this](double done, const std::vector<DownloadableAsset*>& queue) { UpdateProgress(done, queue); });
    }
    // Joined even without a downloader: the end of the wait depends on the asset's own signal, not
    // on the progress reports.
    finished_ = neededAsset.DownloadFinished.Connect([this] { ResumeGame(); });
    if (message_) message_->SetText(kMessageText[Lang()]);
    if (progressPercents_) progressPercents_->SetText("");
    if (progressMegabytes_) progressMegabytes_->SetText("");
    if (fill_) fill_->SetFillAmount(0.0f);
    if (titleButton_) titleButton_->SetActive(false);
    const UIFlow* flow = UIFlow::current();
    // Going back is blocked only when the screen was opened in game mode. ResumeGame and
    // ShowFailure lift the block.
    blockReturn_ = flow != nullptr && flow->mode == UIFlow::RunState::game;
}

void UIDownload::UpdateProgress(double downloadedBytes, const std::vector<DownloadableAsset*>& downloadQueue) {
    // The bytes of the queue up to and including the needed asset; 0 when it is not queued.
    double needed = 0, sum = 0;
    // Assets queued behind the needed one are left out, because the reader does not wait for them.
    // With 10 MB queued ahead and a needed asset of 30 MB, the target is 40 MB; 20 MB done then
    // shows "(020MB/040MB)" and "50%".
    for (const DownloadableAsset* a : downloadQueue) {
        sum += SizeOf(a);
        if (a == neededAsset_) {
            needed = sum;
            break;
        }
    }
    // An asset outside the queue or of unknown size: nothing meaningful to show beyond 0.
    const float p = needed > 0 ? static_cast<float>(downloadedBytes / needed) : 0.0f;
    if (progressMegabytes_)
        progressMegabytes_->SetText("(" + FormatMegabytes(downloadedBytes) + "MB/" + FormatMegabytes(needed) + "MB)");
    if (progressPercents_) progressPercents_->SetText(FormatPercent(p));
    // The ratio passes 1 once more bytes are done than the target holds, so the bar is clamped
    // here, as FormatPercent does for the text.
    if (fill_) fill_->SetFillAmount(std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f);
}

// Runs when the needed asset has arrived. The block is lifted first, so BlockReturn() already
// answers false when the flow is asked to return.
void UIDownload::ResumeGame() {
    blockReturn_ = false;
    finished_.Disconnect();
    progress_.Disconnect();
    // Returning only from the top keeps this from closing another screen that was opened over it.
    // The story is told to go on in either case.
    if (UIFlow* flow = UIFlow::current(); flow && flow->top() == &gameObject()) flow->ReturnScreen(true);
    if (DownloadScreenHost::current) DownloadScreenHost::current->ClickADV();
}

// The connections stay in place, so a later attempt that succeeds still reaches ResumeGame and the
// story continues without the reader's help.
void UIDownload::ShowFailure(const std::string& detail) {
    log::Warning("The download screen tells the reader: " + detail);
    if (message_) message_->SetText(kFailedText[Lang()]);
    // The reader may leave now: on the title with the back action, in game through the title.
    blockReturn_ = false;
    if (titleButton_) {
        titleButton_->SetActive(true);
        if (platform::Text* c = Caption(*titleButton_)) c->SetText(kTitleCaption[Lang()]);
    }
}

// Both handlers capture this screen. Without the disconnect, an asset that finishes after the
// reader has left would still run ResumeGame and click the story on.
void UIDownload::OnDisable() {
    progress_.Disconnect();
    finished_.Disconnect();
}

// --- UIDownloadProgress ---

void UIDownloadProgress::Start() {
    // The static functions reach the ring through this pointer, so calls made before Start do
    // nothing.
    inst = this;
    platform::GameObject& root = gameObject();
    if (platform::GameObject* ring = root.Find("ring")) {
        progressIndicator_ = ring->GetComponent<platform::Image>();
        if (progressIndicator_) {
            progressIndicator_->type = platform::Image::Type::Filled;
            progressIndicator_->fillMethod = platform::Image::FillMethod::Radial360;
            progressIndicator_->SetFillAmount(0.0f);
        }
    }
    text_ = TextOf(root, "text");
    if (AssetDownloader* d = DownloadScreenHost::current ? DownloadScreenHost::current->downloader() : nullptr)
        progress_ = d->UpdateDownloadProgress.Connect(&UIDownloadProgress::UpdateProgress);
    if (auto* group = root.GetComponent<platform::CanvasGroup>()) group->alpha = 0.0f;
}

void UIDownloadProgress::OnDestroy() {
    // The pointer is cleared only if it is still this ring; a newer one that has taken its place
    // stays registered.
    if (inst == this) inst = nullptr;
}

void UIDownloadProgress::Hide() {
    if (inst) inst->SetVisible(false);
}

void UIDownloadProgress::UpdateProgress(double downloadedBytes, const std::vector<DownloadableAsset*>& queue) {
    if (!inst) return;
    double total = 0;
    // Here the whole queue is the target, unlike on the waiting screen: 20 MB done of assets of
    // 10, 30 and 60 MB is 20%.
    for (const DownloadableAsset* a : queue) total += SizeOf(a);
    // Unknown sizes show an empty ring, never a NaN.
    inst->DoSetProgress(total > 0 ? static_cast<float>(downloadedBytes / total) : 0.0f);
}

void UIDownloadProgress::DoSetProgress(float p) {
    if (!std::isfinite(p)) p = 0;
    const bool adv = DownloadScreenHost::current && DownloadScreenHost::current->advCanvasActive();
    // A finished download (1 or more) hides the ring, and so does a hidden text window. The fill
    // and the text are updated regardless, so they are current when the ring fades in.
    SetVisible(adv && p < 1.0f);
    if (progressIndicator_) progressIndicator_->SetFillAmount(std::clamp(p, 0.0f, 1.0f));
    if (text_) text_->SetText(FormatPercent(p));
}

// Read from the group's alpha and not from a flag, so a ring that is partly faded counts as
// visible.
bool UIDownloadProgress::visible() const {
    const auto* group = gameObject().GetComponent<platform::CanvasGroup>();
    return group && group->alpha != 0.0f;
}

void UIDownloadProgress::SetVisible(bool v) {
    // Without a group visible() is false, so hiding ends here and showing ends at the group test
    // below.
    if (visible() == v) return;
    auto* group = gameObject().GetComponent<platform::CanvasGroup>();
    AnimatorList* list = AnimatorList::Current();
    if (!group) return;
    // With no animator list to run a fade, the alpha jumps straight to its end value.
    if (!list) {
        group->alpha = v ? 1.0f : 0.0f;
        return;
    }
    auto fade = std::make_unique<Animator>(gameObject(), std::string(v ? "fi" : "fo") + "_download");
    if (v) fade->InitFade(0.17f, true, 1.0f, 1.0f, 0.0f);
    else fade->InitFade(0.17f, false, 1.0f, 1.0f, -1.0f);
    fade->uianim = true;
    // The list takes ownership, so the animator has to be fully set up before this call.
    list->Queue(std::move(fade), 0.0f, true, false);
}

// --- UIDownloadPrompt ---

const char* const UIDownloadPrompt::kMessageTemplate[4] = {
    "Download remaining data now? ({0}MB)", "残りのデータを\n今すぐにダウンロードしますか？\n合計（{0}MB）",
    "现在是否要下载剩余数据？ 合计（{0}MB）", "現在是否要下載剩餘數據？ 合計（{0}MB）"};

void UIDownloadPrompt::Awake() {
    platform::GameObject& root = gameObject();
    uid_ = std::make_unique<UIDefine>(*root.rectTransform());
    try {
        uid_->ReadDef("downloadprompt.csv");
    } catch (const std::exception& e) {
        log::Error(std::string("The download prompt's definition could not be read: ") + e.what());
    }
    if (UIDefine::UIElement* yes = uid_->Find("yes")) {
        yes->AssignBtnAction([this] { Close(true); });
        yes->AssignSfx(std::string("ok1"));
    }
    if (UIDefine::UIElement* no = uid_->Find("no")) {
        no->AssignBtnAction([this] { Close(false); });
        no->AssignSfx(std::string("cancel"));
    }
    // Without this toggle skip_ stays null, and Close then stores no preference.
    if (UIDefine::UIElement* skip = uid_->Find("skip"); skip && skip->obj)
        skip_ = skip->obj->GetComponent<platform::Toggle>();
    message_ = TextOf(root, "message");
    // The message existed before the definition was read, so it is moved last to be drawn over the
    // pictures the definition adds.
    if (message_) message_->gameObject().SetAsLastSibling();
}

void UIDownloadPrompt::Show(const std::vector<DownloadableAsset*>& availableAssets) {
    double total = 0;
    for (const DownloadableAsset* a : availableAssets) total += SizeOf(a);
    if (message_) message_->SetText(Format(kMessageTemplate[Lang()], FormatMegabytes(total)));
    for (auto [name, captions] : {std::pair{"yes", kYesCaption}, std::pair{"no", kNoCaption}})
        if (UIDefine::UIElement* e = uid_ ? uid_->Find(name) : nullptr; e && e->obj)
            if (platform::Text* c = Caption(*e->obj)) c->SetText(captions[Lang()]);
    if (platform::Text* label = TextOf(gameObject(), "skiplabel")) label->SetText(kRememberCaption[Lang()]);
    // One answer per showing.
    allowDownload_ = false;
    shown_ = true;
}

// The answer is stored as a preference only when the box is ticked. It is recorded before
// ReturnScreen, because OnDisable reads it when the prompt is hidden.
void UIDownloadPrompt::Close(bool allow) {
    if (skip_ && skip_->isOn() && DownloadScreenHost::current)
        DownloadScreenHost::current->SetEarlyDownload(allow ? 1 : 0);
    allowDownload_ = allow;
    if (UIFlow* flow = UIFlow::current(); flow && flow->top() == &gameObject()) flow->ReturnScreen(false);
}

void UIDownloadPrompt::OnDisable() {
    // Being disabled without a preceding Show starts nothing, and clearing the flag makes one
    // showing act once.
    if (!shown_) return;
    shown_ = false;
    AssetDownloader* d = DownloadScreenHost::current ? DownloadScreenHost::current->downloader() : nullptr;
    if (!d) return;
    // Both answers lead to a download call: yes asks for everything now, no goes on with the
    // background download.
    if (allowDownload_) d->DownloadEverything();
    else d->StartBackgroundDownload();
}

// --- the screens' objects ---

void BuildDownloadScreens(platform::Scene& scene, platform::GameObject& download, platform::GameObject& prompt,
                          platform::GameObject& progressParent) {
    const platform::Color ink(0.12f, 0.12f, 0.14f, 1.0f);
    AddText(Child(scene, download, "message", {0, 130}, {1100, 160}), 44, ink).SetWordWrap(true);
    AddText(Child(scene, download, "progressMegabytes", {-200, -20}, {600, 60}), 34, ink);
    AddText(Child(scene, download, "progressPercents", {330, -20}, {300, 60}), 34, ink);
    download.AddComponent<UIDownload>();

    AddText(Child(scene, prompt, "message", {0, 110}, {1100, 220}), 40, ink).SetWordWrap(true);
    // The remember-the-answer box's words, right of the box.
    auto& remember = AddText(Child(scene, prompt, "skiplabel", {90, -178}, {820, 56}), 32, ink);
    // AddText centres its text, so the alignment is overridden to make the words start next to the
    // box.
    remember.SetAlignment(platform::TextAlignment::MiddleLeft);
    prompt.AddComponent<UIDownloadPrompt>();

    // The ring: the top-right corner of the UI area, over the text window.
    platform::GameObject& ring = Child(scene, progressParent, "DownloadProgress", {0, 0}, {120, 120});
    auto* rt = ring.rectTransform();
    rt->SetAnchorMin({1, 1});
    rt->SetAnchorMax({1, 1});
    rt->SetPivot({1, 1});
    // Set after the anchors and the pivot, which give it its meaning: the ring's own top-right
    // corner sits 40 units in from the parent's right and top edges.
    rt->SetAnchoredPosition({-40, -40});
    // SetVisible and visible() work through this group, which fades the disc and the text
    // together. It starts at 0, so the ring is hidden until progress arrives.
    ring.AddComponent<platform::CanvasGroup>().alpha = 0.0f;
    platform::GameObject& disc = Child(scene, ring, "ring", {0, 0}, {120, 120});
    disc.AddComponent<platform::Image>().color = platform::Color(0.95f, 0.85f, 0.45f, 0.9f);
    AddText(Child(scene, ring, "text", {0, 0}, {120, 60}), 26, platform::Color::white());
    ring.AddComponent<UIDownloadProgress>();
}

}  // namespace bramble
