/*
 * Builds the title screen from title.csv, lays out its button column by the global flags and
 * passes each choice to the flow or the host. Init makes the layers and binds the elements once;
 * ShowTitleMenu can run many times and calls Init itself the first time. A button that starts a
 * story goes through Leave, which sets leaving_, fades out and runs the routine a second later; a
 * routine that reports failure brings the menu back. The host pointer is shared by the free
 * functions and the static methods, so it holds for the whole program and not for one title.
 */
#include "menus/ui_title.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include "core/error.h"
#include "core/log.h"
#include "media/image/animator.h"
#include "media/image/image_data.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

// Stands in until a host is set, so titleHost is never null and the calls through it need no
// check.
UITitle::Host defaultHost;
UITitle::Host* titleHost = &defaultHost;

// A child stretched over its parent, made when the scene has none of that name.
platform::GameObject& StretchedChild(platform::GameObject& parent, std::string_view name) {
    // A child the scene already has keeps its own layout; the anchors below are set just for a new
    // one.
    if (platform::GameObject* o = parent.Find(name)) return *o;
    platform::GameObject& o = UIDefine::InitObj(name, 0, 0, 0, *parent.rectTransform());
    platform::RectTransform& rt = *o.rectTransform();
    rt.SetAnchorMin(platform::Vector2(0, 0));
    rt.SetAnchorMax(platform::Vector2(1, 1));
    rt.SetPivot(platform::Vector2(0.5f, 0.5f));
    rt.SetAnchoredPosition(platform::Vector2(0, 0));
    rt.SetSizeDelta(platform::Vector2(0, 0));
    return o;
}

platform::CanvasGroup& Group(platform::GameObject& o) {
    if (auto* g = o.GetComponent<platform::CanvasGroup>()) return *g;
    return o.AddComponent<platform::CanvasGroup>();
}

struct ButtonAction {
    // A plain function pointer, so the table's lambdas can capture nothing and get the title as
    // their argument.
    void (*action)(UITitle&);
    const char* sound;
};

UIFlow* Flow() { return UIFlow::current(); }

// The title's buttons: element, action, click sound.
const std::map<std::string, ButtonAction, std::less<>>& Actions() {
    // Built on first use and kept. The entries look up the flow when clicked, not when the table
    // is made, so a flow that comes or goes later is handled.
    static const std::map<std::string, ButtonAction, std::less<>> table = {
        {"prestory", {[](UITitle& t) { t.Prestory(); }, "ok3"}},
        {"start", {[](UITitle& t) { t.NewGame(); }, "ok3"}},
        {"afterstory", {[](UITitle& t) { t.AfterStory(); }, "ok3"}},
        {"continue", {[](UITitle& t) { t.ContinueGame(); }, "ok2"}},
        {"load", {[](UITitle&) { if (UIFlow* f = Flow()) f->OpenLoadMenu(); }, "ok3"}},
        {"option", {[](UITitle&) { if (UIFlow* f = Flow()) f->OpenOptions(); }, "chg2"}},
        {"extra", {[](UITitle&) { if (UIFlow* f = Flow()) f->OpenGalleryCG(); }, "ok1"}},
        {"episode", {[](UITitle&) { if (UIFlow* f = Flow()) f->OpenEpisodeSelect(); }, "ok3"}},
        {"flowchart", {[](UITitle&) { if (UIFlow* f = Flow()) f->OpenFlowchart(false); }, "chg2"}},
        {"exit", {[](UITitle&) { if (UIFlow* f = Flow()) f->PromptQuit(); }, "ok1"}},
    };
    return table;
}

// The background toggle's index of "bg1" .. "bg3"; none for any other name.
std::optional<std::int32_t> BackgroundToggle(std::string_view name) {
    // "bg2" gives '2' - '1' = 1, while "bgm" and "bg12" give none. The length test comes first and
    // keeps name[2] in range.
    if (name.size() != 3 || name.substr(0, 2) != "bg" || name[2] < '1' || name[2] > '3') return std::nullopt;
    return name[2] - '1';
}

// Both parameters are taken by value because the coroutine outlives the call; a reference could be
// dangling once the wait ends.
platform::Task After(float seconds, std::function<void()> action) {
    co_await platform::WaitSeconds(seconds);
    action();
}

}  // namespace

// Null puts the default host back, so a late call after teardown still has an object to land on.
void UITitle::SetHost(Host* host) { titleHost = host ? host : &defaultHost; }
UITitle::Host* UITitle::host() { return titleHost; }

void UITitle::OnDisable() {
    // Hidden (the story or another screen took its place): its entrance ends where it would.
    AnimatorList* list = AnimatorList::Current();
    if (!list) return;
    for (const char* id : {"fi_fg", "fi_bt"}) {
        if (Animator* a = list->FindFirst(id)) a->Finish(true);
        // The name is cancelled after Finish has brought the first animator to its end, so no
        // entrance animator of that name is left to run on a hidden screen.
        list->CancelName(id);
    }
}

void UITitle::OnDestroy() {
    // The connected lambdas hold this, so they must go before the title does.
    connections_.clear();
    titleHost->ReleaseImage(idatabg_);
}

void UITitle::Init() {
    if (initialised_) return;
    // Set before the work starts, so a second call does nothing even if it comes while this one is
    // running.
    initialised_ = true;
    platform::GameObject& canvas = gameObject();
    bgo_ = &StretchedChild(canvas, "bg");
    if (!bgo_->GetComponent<platform::Image>()) bgo_->AddComponent<platform::Image>().raycastTarget = false;
    // The picture goes to the back. BindElements puts the buttons' backdrop at index 1, directly
    // over it.
    bgo_->SetSiblingIndex(0);
    btngrp_ = &StretchedChild(canvas, "TitleBtnGrp");
    Group(*btngrp_);
    fggrp_ = &StretchedChild(canvas, "fggrp");
    Group(*fggrp_);
    // Must come before SetBackgroundImage, which marks the toggle that BindElements stores in
    // bgbtns_.
    InitUI();
    titleHost->ReleaseImage(idatabg_);
    // No clamped index equals -1, so the stored background is loaded even if it is the one shown
    // before.
    bgIndex_ = -1;
    SetBackgroundImage(titleHost->StoredBackground());
    // The version in the bottom right corner.
    platform::GameObject* version = fggrp_->Find("version");
    if (!version) {
        version = &UIDefine::InitObj("version", 0, 0, 0, *fggrp_->rectTransform());
        platform::RectTransform& rt = *version->rectTransform();
        rt.SetAnchorMin(platform::Vector2(1, 0));
        rt.SetAnchorMax(platform::Vector2(1, 0));
        rt.SetPivot(platform::Vector2(1, 0));
        rt.SetAnchoredPosition(platform::Vector2(-40, 24));
        rt.SetSizeDelta(platform::Vector2(600, 48));
    }
    auto* text = version->GetComponent<platform::Text>();
    if (!text) text = &version->AddComponent<platform::Text>();
    text->SetText(titleHost->Version());
    text->SetAlignment(platform::TextAlignment::LowerRight);
    connections_.push_back(
        UIEnvironment::UIAreaSizeChanged.Connect([this](platform::Vector2 size) { ResizeBackgroundImage(size); }));
    connections_.push_back(UIEnvironment::CheckForCutoutPositions.Connect([this] { MoveButtonsAwayFromCutouts(); }));
    // The event reports later changes, so the present size is applied once by hand.
    ResizeBackgroundImage(UIEnvironment::uiAreaSize);
}

void UITitle::InitUI() {
    // An existing definition is kept: reading it again would replace the elements whose actions
    // are already bound.
    if (uid_ || !btngrp_) return;
    uid_ = std::make_unique<UIDefine>(*btngrp_->rectTransform(), [] {});
    // Neither failure leaves this method. Elements that were read before an error are still bound
    // below, and a title without buttons still shows its picture and version.
    try {
        uid_->ReadDef("title.csv");
    } catch (const InvalidOperation&) {
        log::Warning("The game has no title.csv; the title shows without its buttons");
    } catch (const std::exception& e) {
        log::Error(std::string("The title's definition title.csv cannot be used (") + e.what() +
                   "); the title shows without some of its buttons");
    }
    BindElements();
}

// Matches elements to behaviour by name: first the action table, then the background toggles.
// Other names are left alone, apart from a warning for those beginning with "bg"; "background"
// begins with "ba" and so gives none.
void UITitle::BindElements() {
    for (const auto& element : uid_->subobj) {
        const std::string& name = element->Name();
        if (auto it = Actions().find(name); it != Actions().end()) {
            if (element->type != UIDefine::UIElement::elemtype::button) continue;
            // leaving_ is tested at the click, not at binding, so the same binding goes quiet
            // during a fade out and works again when the menu returns.
            element->AssignBtnAction([this, action = it->second.action] {
                if (!leaving_) action(*this);
            });
            element->AssignSfx(std::string(it->second.sound));
        } else if (auto index = BackgroundToggle(name)) {
            platform::GameObject* o = element->obj.get();
            if (!o || element->type != UIDefine::UIElement::elemtype::radio) continue;
            // May be null when the object has no Toggle; SetBackgroundImage tests for that.
            bgbtns_[static_cast<std::size_t>(*index)] = o->GetComponent<platform::Toggle>();
            element->AssignRadioAction([this, i = *index](bool on) {
                // The action also runs for the toggle being switched off. Acting on that too would
                // load the old picture again beside the new one.
                if (on) SetBackgroundImage(i);
            });
        } else if (name.rfind("bg", 0) == 0) {
            log::Warning("title.csv: \"" + name + "\" is no background toggle (bg1, bg2 or bg3); it does nothing");
        }
    }
    if (platform::GameObject* select = btngrp_->Find("background_select")) bgselect_ = select;
    // The backdrop of the buttons lies over the background picture, stretched over the screen.
    if (platform::GameObject* backdrop = btngrp_->Find("background")) {
        // Taken out of the button group, so the group's fade and its interactable switch no longer
        // reach the backdrop.
        backdrop->SetParent(&gameObject(), false);
        backdrop->SetSiblingIndex(1);
        platform::RectTransform& rt = *backdrop->rectTransform();
        rt.SetAnchorMin(platform::Vector2(0, 0));
        rt.SetAnchorMax(platform::Vector2(1, 1));
        rt.SetPivot(platform::Vector2(0.5f, 0.5f));
        rt.SetAnchoredPosition(platform::Vector2(0, 0));
        rt.SetSizeDelta(platform::Vector2(0, 0));
        if (auto* im = backdrop->GetComponent<platform::Image>()) im->raycastTarget = false;
    }
}

// Gives null before InitUI and for a name the definition lacks, so callers can treat a missing
// element as one that is simply not there. The chooser panel comes from its own handle, not from
// the definition.
platform::GameObject* UITitle::Element(std::string_view name) const {
    if (!uid_) return nullptr;
    if (name == "background_select") return bgselect_.get();
    UIDefine::UIElement* e = uid_->Find(name);
    return e ? e->obj.get() : nullptr;
}

void UITitle::ReturnToTitleMenu(bool startmusic) {
    titleHost->ClearScene();
    if (startmusic) playbgm();
}

void UITitle::ShowTitleMenu() {
    if (!initialised_) Init();
    // Lets the buttons act again after a routine that came back.
    leaving_ = false;
    // No music here: StartAudio starts it half a second later, after the title voice.
    ReturnToTitleMenu(false);
    StartAudio();
    const bool flag1 = titleHost->GlobalFlag(1) == 1;
    const bool unlocked = titleHost->GlobalFlag(0) == 1 || titleHost->UnlockGallery();
    // The order is the order on screen. "flowchart" and "exit" have actions but are not in this
    // list, so their place and visibility stay as defined.
    const std::vector<std::pair<const char*, bool>> column = {
        {"prestory", true},  {"start", flag1}, {"afterstory", unlocked}, {"continue", true},
        {"load", true},      {"option", true}, {"extra", unlocked},      {"episode", flag1},
    };
    buttons_.clear();
    columnNames_.clear();
    for (const auto& [name, shown] : column) {
        platform::GameObject* o = Element(name);
        // An element the definition lacks leaves no gap, and neither does a hidden one.
        if (!o) continue;
        o->SetActive(shown);
        if (!shown) continue;
        buttons_.push_back(o->rectTransform());
        columnNames_.emplace_back(name);
    }
    if (!buttons_.empty()) {
        // The first shown button keeps its height and the others are counted from it. With flags 0
        // and 1 unset and no gallery unlock, prestory, continue, load and option remain; from y0 =
        // 0 they stand at 0, -102, -204 and -306.
        const float y0 = buttons_.front()->anchoredPosition().y;
        for (std::size_t k = 1; k < buttons_.size(); ++k) {
            platform::RectTransform& rt = *buttons_[k];
            const float y = std::trunc(y0 - kButtonStep * static_cast<float>(k));
            rt.SetAnchoredPosition(platform::Vector2(rt.anchoredPosition().x, y));
        }
    }
    // Must be set before the next call, which returns at once while it is false. Until then there
    // is no column for a cutout event to move.
    shown_ = true;
    MoveButtonsAwayFromCutouts();
    // The background choosers: the first always, the others by flags 2 and 3.
    const std::array<bool, 3> bits = {true, titleHost->GlobalFlag(2) == 1, titleHost->GlobalFlag(3) == 1};
    const auto count = std::count(bits.begin(), bits.end(), true);
    // With flags 2 and 3 unset the count is 1, and a chooser with a single choice is hidden.
    if (platform::GameObject* select = Element("background_select")) select->SetActive(count > 1);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (platform::GameObject* t = Element(std::string("bg") + static_cast<char>('1' + i))) t->SetActive(bits[i]);
    entered_ = true;
    TitleStartAnim();
}

// Both groups start at alpha 0 and fade in, the foreground at once and the buttons after 2
// seconds. The alpha is set here as well as in the fades because the buttons would otherwise be
// visible during their delay.
void UITitle::TitleStartAnim() {
    Group(*fggrp_).alpha = 0.0f;
    Group(*btngrp_).alpha = 0.0f;
    auto fg = std::make_unique<Animator>(*fggrp_, "fi_fg");
    fg->InitFade(Animator::GetTime(0.5f), true, 1.0f, 1.0f, 0.0f);
    fg->uianim = true;
    QueueAnimator(std::move(fg), 0.0f, true, false);
    auto bt = std::make_unique<Animator>(*btngrp_, "fi_bt");
    bt->InitFade(Animator::GetTime(0.5f), true, 1.0f, 1.0f, 0.0f);
    bt->uianim = true;
    Animator* last = QueueAnimator(std::move(bt), 2.0f, true, false);
    // Undoes the switch-off made by FadeOut when the menu is shown again.
    SetInteractable(true);
    // The button fade is the later of the two, so waiting on it covers the whole entrance.
    if (last) titleHost->WaitOnAnimator(*last);
}

// The run mode is tested by playbgm when the half second is over, so a title left within that time
// starts no music.
void UITitle::StartAudio() {
    StartTask(After(0.5f, [] {
        titleHost->PlaySysVoice("title");
        playbgm();
    }));
}

void UITitle::playbgm() {
    UIFlow* flow = Flow();
    if (!flow || flow->mode != UIFlow::RunState::title) return;
    // Music that is already playing goes on from where it is and does not restart.
    if (!titleHost->MusicPlaying(kTitleMusic)) titleHost->PlayMusic(kTitleMusic);
}

void UITitle::SetInteractable(bool on) {
    if (btngrp_) Group(*btngrp_).interactable = on;
}

// Sets one x for the whole column: 98, or the cutout's width plus 98 when a cutout lies in the
// left half with its centre in the middle half of the height. On a 2400 by 1080 screen a cutout at
// x 0, y 500, 80 wide and 80 high has its centre at 540, between 270 and 810, so x becomes 178.
// The first match decides.
void UITitle::MoveButtonsAwayFromCutouts() {
    if (!shown_) return;
    float x = 98.0f;
    UIFlow* flow = Flow();
    const std::int32_t scaleMode = flow ? flow->ScaleMode() : UIEnvironment::scaleMode;
    if (scaleMode == 1 && UIEnvironment::cutouts) {
        const platform::Vector2 screen = UIEnvironment::screenSize;
        for (const platform::Rect& c : UIEnvironment::cutouts()) {
            const float centre = c.y + c.height / 2.0f;
            if (c.x < screen.x / 2.0f && centre > screen.y * 0.25f && centre < screen.y * 0.75f) {
                x = c.width + 98.0f;
                break;
            }
        }
    }
    for (platform::RectTransform* rt : buttons_)
        rt->SetAnchoredPosition(platform::Vector2(x, rt->anchoredPosition().y));
}

// Keeps 16:9 and grows the side that would fall short. 2400 by 1080 is wider, so it gives 2400 by
// 1350; 1440 by 1080 is narrower and gives 1920 by 1080. A height of zero or less gets a fixed
// size, which also avoids the division.
platform::Vector2 UITitle::CoverSize(platform::Vector2 size) {
    constexpr float wide = 16.0f / 9.0f;
    if (size.y <= 0.0f) return platform::Vector2(1920, 1080);
    if (size.x / size.y > wide) return platform::Vector2(size.x, size.x / wide);
    return platform::Vector2(size.y * wide, size.y);
}

void UITitle::ResizeBackgroundImage(platform::Vector2 size) {
    if (!bgo_) return;
    platform::RectTransform& rt = *bgo_->rectTransform();
    // StretchedChild anchors a new picture to the parent's corners. With all anchors at the centre
    // the size delta is the full size, so the computed size holds.
    rt.SetAnchorMin(platform::Vector2(0.5f, 0.5f));
    rt.SetAnchorMax(platform::Vector2(0.5f, 0.5f));
    rt.SetPivot(platform::Vector2(0.5f, 0.5f));
    rt.SetAnchoredPosition(platform::Vector2(0, 0));
    rt.SetSizeDelta(CoverSize(size));
}

void UITitle::SetBackgroundImage(std::int32_t index) {
    // A stored value from an older or damaged system file never keeps the title from coming up.
    index = std::clamp(index, 0, static_cast<std::int32_t>(kBackgrounds.size()) - 1);
    // Picking the shown background again does nothing, but a picture that could not be had is
    // asked for once more.
    if (index == bgIndex_ && idatabg_) return;
    titleHost->ReleaseImage(idatabg_);
    idatabg_ = titleHost->GrabImage(kBackgrounds[static_cast<std::size_t>(index)]);
    bgIndex_ = index;
    if (bgo_) {
        if (auto* im = bgo_->GetComponent<platform::Image>()) {
            // Without a picture the image becomes a plain dark area instead of a white one.
            im->sprite = idatabg_ ? idatabg_->sprite : nullptr;
            im->color = idatabg_ ? platform::Color(1, 1, 1, 1) : platform::Color(0.08f, 0.1f, 0.12f, 1);
        }
    }
    // Setting it without notice keeps the toggle's action from calling back into this method.
    if (platform::Toggle* t = bgbtns_[static_cast<std::size_t>(index)]) t->SetIsOnWithoutNotify(true);
    // The clamped index is stored, so a stored 7 becomes 2 and stays valid from then on.
    titleHost->StoreBackground(index);
}

void UITitle::FadeOut() {
    titleHost->FadeOutMusic(3000);
    focusready = false;
    SetInteractable(false);
    if (UIFlow* flow = Flow()) flow->FadeShade(true);
    titleHost->DeactivateCharacterLayer(1.0f, 1.0f);
}

// The common way out of the menu. The routine is a plain function pointer, so it gets the title as
// its argument and cannot carry other data.
void UITitle::Leave(void (*routine)(UITitle&)) {
    if (leaving_) return;  // a second tap starts nothing more
    leaving_ = true;
    FadeOut();
    StartTask(After(1.0f, [this, routine] { routine(*this); }));
}

void UITitle::Prestory() {
    Leave([](UITitle&) { titleHost->Prestory(); });
}

void UITitle::NewGame() {
    Leave([](UITitle&) { titleHost->NewGame(); });
}

namespace {

// A routine that started nothing: the menu comes back as it was.
void RestoreMenu(UITitle& title) {
    log::Warning("The story could not start; the title menu is shown again");
    if (UIFlow* flow = Flow()) {
        // FadeOut raised the shade, so it has to be lowered before the menu can be seen.
        if (flow->shade) flow->FadeShade(false);
        flow->OpenTitleMenu(false);
    } else {
        // Without a flow the title shows itself, which clears leaving_ and makes the buttons
        // interactable again.
        title.ShowTitleMenu();
    }
}

}  // namespace

void UITitle::AfterStory() {
    Leave([](UITitle& t) {
        if (!titleHost->AfterStory()) RestoreMenu(t);
    });
}

void UITitle::ContinueGame() {
    Leave([](UITitle& t) {
        // The game screen opens before the load is tried, so a failed load has to go back through
        // RestoreMenu.
        if (UIFlow* flow = Flow()) flow->OpenGame();
        if (!titleHost->LoadNewest()) RestoreMenu(t);
    });
}

// An unknown, hidden or buttonless element gives false. True says that the click was sent, not
// that the action ran: while leaving_ is set the click has no effect.
bool UITitle::Press(std::string_view element) {
    platform::GameObject* o = Element(element);
    if (!o || !o->activeInHierarchy()) return false;
    auto* button = o->GetComponent<platform::Button>();
    if (!button) return false;
    button->Click();
    return true;
}

}  // namespace bramble
