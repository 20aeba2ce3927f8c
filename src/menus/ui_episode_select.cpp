/*
 * Lists episodes as buttons in a scroll area and starts the one that is tapped. Showing the list
 * refreshes it: UpdateEpisodeButton decides whether a button appears, and those that do are
 * stacked from the top. Pictures grabbed from the host are kept in pictures_ until the next
 * refresh or the list's destruction, then released. A tap climbs from the button to the nearest
 * active list; UIEpisodeSelect then starts the replay script, locks itself, fades, and opens the
 * game two seconds later.
 */
#include "menus/ui_episode_select.h"

#include <functional>

#include "core/log.h"
#include "media/image/image_data.h"
#include "menus/screen_parts.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

UIEpisodeList::Host defaultHost;
// Never null, since SetHost turns null into the default host, so it is used below without a test.
// The host is not owned: call SetHost(nullptr) before destroying one that is set.
UIEpisodeList::Host* episodeHost = &defaultHost;

// The action is taken by value so that the coroutine keeps its own copy; a reference could dangle
// by the time the wait is over.
platform::Task After(float seconds, std::function<void()> action) {
    co_await platform::WaitSeconds(seconds);
    action();
}

platform::Image* ChildImage(const platform::GameObject& o, std::string_view child) {
    platform::GameObject* c = o.Find(child);
    return c ? c->GetComponent<platform::Image>() : nullptr;
}

}  // namespace

// ---- EpisodeButton ----

platform::RectTransform* EpisodeButton::RectTransform() const { return gameObject().rectTransform(); }
platform::Button* EpisodeButton::Button() const { return gameObject().GetComponent<platform::Button>(); }
platform::Image* EpisodeButton::DisableOverlay() const { return ChildImage(gameObject(), "Disable"); }

void EpisodeButton::SetDisabled(bool disabled) {
    // A full overlay covers the button and an empty one shows nothing of itself. This changes the
    // look only; whether the button reacts is set separately.
    if (platform::Image* overlay = DisableOverlay()) overlay->SetFillAmount(disabled ? 1.0f : 0.0f);
}

void EpisodeButton::SetNameImage(std::shared_ptr<platform::Sprite> sprite) {
    platform::Image* name = ChildImage(gameObject(), "Name");
    if (!name) return;
    name->sprite = std::move(sprite);
    // An image without a sprite is switched off so that it draws no blank box. The native size
    // comes from the sprite, so it is set after the assignment.
    name->SetEnabled(name->sprite != nullptr);
    name->SetNativeSize();
}

void EpisodeButton::SetNameTextX(float x) {
    platform::GameObject* name = gameObject().Find("Name");
    if (platform::RectTransform* rt = name ? name->rectTransform() : nullptr)
        rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
}

void EpisodeButton::Start() {
    if (platform::Button* b = Button()) {
        click_ = b->onClick.Connect([this] { OnTap(); });
        UIDefine::AssignSfx(gameObject(), std::string("ok3"));
    }
}

void EpisodeButton::OnTap() {
    // A list that is disabled or inactive is passed over and the climb goes on. Without an active
    // list above the button the tap does nothing.
    for (platform::GameObject* o = gameObject().parent(); o; o = o->parent()) {
        auto* list = o->GetComponent<UIEpisodeList>();
        if (list && list->isActiveAndEnabled()) {
            list->OnEpisodeTapped(EpisodeNumber);
            return;
        }
    }
}

// ---- UIEpisodeList ----

void UIEpisodeList::SetHost(Host* host) { episodeHost = host ? host : &defaultHost; }
UIEpisodeList::Host* UIEpisodeList::host() { return episodeHost; }

UIEpisodeList::UIEpisodeList() = default;
UIEpisodeList::~UIEpisodeList() = default;

void UIEpisodeList::Awake() {
    episodegrp_ = gameObject().Find("ItemArea/Viewport/Items");
    if (platform::GameObject* v = gameObject().Find("ItemArea/Viewport")) scroll_ = v->GetComponent<ScrollArea>();
    heading_ = gameObject().Find("Heading/Text_Episodeselect");
    if (!episodegrp_) log::Warning("The episode list has no item area; it shows no episodes");
    if (platform::GameObject* root = gameObject().Find("EpisodeDef")) {
        uid_ = std::make_unique<UIDefine>(*root->rectTransform());
        // Without the "EpisodeDef" object or a readable definition, the list still works but no
        // close button is bound here.
        if (screen_parts::ReadDefinition(*uid_, "episode.csv", "episode select")) {
            if (UIDefine::UIElement* close = uid_->Find("close")) {
                close->AssignBtnAction([this] { Close(); });
                close->AssignSfx(std::string("ok2"));
            }
        }
    }
}

// Showing goes through OnShown so that UIEpisodeSelect can unlock itself before the common
// refresh.
void UIEpisodeList::OnEnable() { OnShown(); }
void UIEpisodeList::OnDisable() { OnHidden(); }
void UIEpisodeList::OnDestroy() { ReleasePictures(); }

void UIEpisodeList::ReleasePictures() {
    for (auto& p : pictures_) episodeHost->ReleaseImage(p);
    // Cleared after the release so that no picture is handed back twice.
    pictures_.clear();
}

std::vector<EpisodeButton*> UIEpisodeList::buttons() const {
    std::vector<EpisodeButton*> out;
    if (!episodegrp_) return out;
    // The children's order is the display order. Children without an EpisodeButton are skipped.
    for (platform::GameObject* c : episodegrp_->children())
        if (auto* b = c->GetComponent<EpisodeButton>()) out.push_back(b);
    return out;
}

std::shared_ptr<platform::Sprite> UIEpisodeList::GetButtonNameSprite(std::int32_t episode) {
    // Chosen by the language, the list's own folder and the number: "episode/en/start1".
    const std::string name = "episode/" + episodeHost->LanguageName() + "/" + std::string(ButtonPathComponent()) +
                             std::to_string(episode);
    std::shared_ptr<ImageData> image = episodeHost->GrabImage(name);
    if (!image) return nullptr;
    // Remembered so that ReleasePictures can hand it back later. A missing picture returns null
    // above and leaves nothing to release.
    pictures_.push_back(image);
    return image->sprite;
}

bool UIEpisodeList::UpdateEpisodeButton(EpisodeButton& button) { return !button.IsAllEpisodesButton(); }

void UIEpisodeList::UpdateEpisodeStatus() {
    if (!episodegrp_) return;
    // This comes before the loop, because UpdateEpisodeButton may grab new pictures into the same
    // list.
    ReleasePictures();
    float inset = kInset;
    for (EpisodeButton* button : buttons()) {
        const bool shown = UpdateEpisodeButton(*button);
        button->gameObject().SetActive(shown);
        // A hidden button takes no room: if the second of three is hidden, the third sits at
        // kInset + kButtonStep, directly below the first.
        if (!shown) continue;
        if (platform::RectTransform* rt = button->RectTransform()) {
            // From the parent's top edge, across its width.
            rt->SetAnchorMin({0.0f, 1.0f});
            rt->SetAnchorMax({1.0f, 1.0f});
            rt->SetPivot({0.5f, 1.0f});
            rt->SetAnchoredPosition({0.0f, -inset});
            rt->SetSizeDelta({0.0f, kButtonHeight});
        }
        inset += kButtonStep;
    }
    // After the loop the inset lies one step past the last shown button, or at kInset when none is
    // shown. The area has to have its new height before the scroll area measures it.
    if (platform::RectTransform* rt = episodegrp_->rectTransform()) rt->SetSizeDelta({0.0f, inset + kBottomSpace});
    if (scroll_) {
        scroll_->UpdateAreaSize();
        screen_parts::ShowScrollbarWhenNeeded(*scroll_);
    }
}

void UIEpisodeList::OnShown() {
    // The refresh comes first because it releases all held pictures; a heading picture grabbed
    // before it would be released at once.
    UpdateEpisodeStatus();
    if (scroll_) scroll_->ScrollTo(0.0f);
    if (!heading_) return;
    heading_->SetActive(true);
    // The heading's picture in the current language.
    if (auto* image = heading_->GetComponent<platform::Image>()) {
        std::shared_ptr<ImageData> picture = episodeHost->GrabImage("episode/" + episodeHost->LanguageName() + "/heading");
        image->sprite = picture ? picture->sprite : nullptr;
        image->SetEnabled(picture != nullptr);
        if (picture) pictures_.push_back(std::move(picture));
    }
}

void UIEpisodeList::Close() {
    UIFlow* flow = UIFlow::current();
    if (!flow) return;
    const bool choiceShown = flow->choice && flow->choice->activeInHierarchy();
    // Outside a running game, or while a choice is on screen, closing goes back to the screen
    // below. Otherwise it leaves the game for the title.
    if (flow->mode != UIFlow::RunState::game || choiceShown) {
        flow->ReturnScreen(true);
        return;
    }
    // Leaving the story for the title keeps the reader's place.
    if (flow->host()) flow->host()->Autosave();
    flow->OpenTitleMenu();
}

// ---- UIEpisodeSelect ----

bool UIEpisodeSelect::UpdateEpisodeButton(EpisodeButton& button) {
    if (button.IsAllEpisodesButton()) return false;
    std::shared_ptr<platform::Sprite> name = GetButtonNameSprite(button.EpisodeNumber);
    button.SetNameImage(name);
    button.SetNameTextX(kNameX);
    button.SetDisabled(false);
    if (platform::Button* b = button.Button()) b->SetInteractable(true);
    // A game lists the episodes it has a name picture for.
    return name != nullptr;
}

void UIEpisodeSelect::OnShown() {
    // An earlier start leaves the flag set and the screen locked, so both are reset each time the
    // list is shown.
    starting_ = false;
    SetInteractable(true);
    UIEpisodeList::OnShown();
}

void UIEpisodeSelect::SetInteractable(bool on) {
    auto* group = gameObject().GetComponent<platform::CanvasGroup>();
    // The group is added on first use, and its one switch covers all the buttons under this
    // object.
    if (!group) group = &gameObject().AddComponent<platform::CanvasGroup>();
    group->interactable = on;
}

void UIEpisodeSelect::OnEpisodeTapped(std::int32_t episodeNumber) {
    if (starting_) return;  // one tap starts one episode
    UIFlow* flow = UIFlow::current();
    // A refusal here comes before the script is touched, so the list stays usable for another tap.
    // Without a flow this check is skipped.
    if (flow && !flow->RequireDownload(episodeNumber)) return;
    const auto started = episodeHost->StartReplayAt(episodeNumber);
    if (started == Host::ReplayStart::failed) {
        log::Error("Episode " + std::to_string(episodeNumber) + " cannot start: the script \"replay\" cannot be run");
        return;
    }
    if (started == Host::ReplayStart::labelMissing)
        log::Warning("The script \"replay\" has no label \"episode_" + std::to_string(episodeNumber) +
                     ":\"; the episode starts at the top of the script");
    // The lock is set only once the replay has started, so the failures above leave the list open
    // to another try.
    starting_ = true;
    SetInteractable(false);
    if (flow) {
        if (UIFlow::Host* h = flow->host()) {
            h->ReInit();
            h->FadeAll(1000);
        }
        flow->FadeShade(true);
    }
    // The wait gives the fades begun above time to run before the screen changes; meanwhile the
    // lock keeps out further taps.
    StartTask(After(2.0f, [this] { StartEpisode(); }));
}

void UIEpisodeSelect::StartEpisode() {
    // The game screen is opened before the script continues, so the script's first output meets it
    // already open.
    if (UIFlow* flow = UIFlow::current()) flow->OpenGame();
    episodeHost->ScriptContinue();
}

}  // namespace bramble
