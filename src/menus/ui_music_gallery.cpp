/*
 * Plays a list of tracks through a shared host and puts a music screen over it. TrackChanger holds
 * the playing state as two linked numbers: the current track, and its place in a play order that
 * shuffling permutes. UIMusic turns clicks into calls on it and mirrors the result in its toggles.
 * Stepping to another track reports back through TrackChanged, while a direct choice does not, so
 * the choosing code updates the screen itself. The track buttons are built when TrackChanger
 * signals InitDone, which UIMusic must have connected to beforehand.
 */
#include "menus/ui_music_gallery.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>

#include "core/container_utils.h"
#include "core/error.h"
#include "core/log.h"
#include "menus/screen_parts.h"
#include "menus/ui_title.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

TrackChanger::Host defaultHost;
// Not null at any time: SetHost puts the default back when given null, so the calls below need no
// check.
TrackChanger::Host* musicHost = &defaultHost;

}  // namespace

// ---- TrackChanger ----

void TrackChanger::SetHost(Host* host) { musicHost = host ? host : &defaultHost; }
TrackChanger::Host* TrackChanger::host() { return musicHost; }

void TrackChanger::Awake() {
    bgmfn = musicHost->Tracks();
    bgmplayorder.resize(bgmfn.size());
    std::iota(bgmplayorder.begin(), bgmplayorder.end(), 0);
}

// Puts the play order back to list order (position equals track number) before InitDone, because
// the listener builds its buttons from the track list at once.
void TrackChanger::Start() {
    bgmplayorder.resize(bgmfn.size());
    std::iota(bgmplayorder.begin(), bgmplayorder.end(), 0);
    shuffled_ = false;
    initialized_ = true;
    InitDone.Invoke();
}

// Forgets what was heard before the component was disabled; otherwise silence on the first frame
// back could pass for a track's end.
void TrackChanger::OnEnable() { wasSounding_ = false; }

void TrackChanger::LateUpdate() {
    // Only the edge from heard to silent while the channel is still meant to play is a track's end:
    // a track that has not started sounding yet is not skipped.
    const bool sounding = musicHost->MusicSounding();
    if (wasSounding_ && !sounding && musicHost->MusicMeantToPlay()) {
        wasSounding_ = false;
        BgmNext(+1);
        // Read again because the new track may or may not be audible yet. If it is not, the flag
        // stays false and the next silent frame does not skip it.
        wasSounding_ = musicHost->MusicSounding();
        return;
    }
    wasSounding_ = sounding;
}

// Gives a reference in either case, so an index out of range yields a static empty string and not
// a temporary.
const std::string& TrackChanger::TrackAt(std::int32_t index) const {
    static const std::string none;
    if (index < 0 || index >= NumTracks()) return none;
    return bgmfn[static_cast<std::size_t>(index)];
}

// Steps around the ring of play order positions. With 5 tracks, 4 and +1 give 5 % 5 = 0; 0 and -1
// give -1, since the C++ remainder keeps the sign, and that becomes 4.
std::int32_t TrackChanger::GetNextBgmIndex(std::int32_t index, std::int32_t dir) const {
    const std::int32_t n = NumTracks();
    if (n == 0) return 0;
    std::int32_t next = (index + dir) % n;
    if (next < 0) next = n - 1;
    return next;
}

// Turns a track number into its place in the play order; a track not found there counts as place
// 0.
std::int32_t TrackChanger::PositionOf(std::int32_t track) const {
    const auto at = std::find(bgmplayorder.begin(), bgmplayorder.end(), track);
    return at == bgmplayorder.end() ? 0 : static_cast<std::int32_t>(at - bgmplayorder.begin());
}

void TrackChanger::BgmNext(std::int32_t dir) {
    const std::int32_t n = NumTracks();
    if (n == 0 || static_cast<std::int32_t>(bgmplayorder.size()) != n) return;
    // At most one round: with nothing heard there is nothing to step to.
    std::int32_t pos = bgmindex;
    // Works on a copy of the position, so nothing changes if no track qualifies. The n-th step
    // lands on the starting place again, so a sole heard track is started anew.
    for (std::int32_t step = 0; step < n; ++step) {
        pos = GetNextBgmIndex(pos, dir);
        const std::int32_t track = bgmplayorder[static_cast<std::size_t>(pos)];
        if (!musicHost->Heard(bgmfn[static_cast<std::size_t>(track)])) continue;
        bgmindex = pos;
        curBgmPlaying = track;
        DoPlay();
        TrackChanged.Invoke(curBgmPlaying);
        return;
    }
}

// Choosing the current track does nothing here, even when the music is stopped; Resume is the way
// to start it again. Whether the track has been heard is not checked: RefreshUI keeps the buttons
// of unheard tracks from being pressed.
void TrackChanger::Play(std::int32_t index) {
    if (index < 0 || index >= NumTracks() || index == curBgmPlaying) return;
    curBgmPlaying = index;
    bgmindex = PositionOf(index);
    DoPlay();
}

void TrackChanger::Resume() {
    if (NumTracks() == 0) return;
    if (curBgmPlaying < 0) curBgmPlaying = 0;
    DoPlay();
}

void TrackChanger::DoPlay() {
    if (curBgmPlaying < 0 || curBgmPlaying >= NumTracks()) return;
    musicHost->PlayMusic(bgmfn[static_cast<std::size_t>(curBgmPlaying)]);
    // The loop setting is applied after the start of each track. A looping track would not fall
    // silent, and LateUpdate would then not move on to the next one.
    if (!musicHost->MusicLoop()) musicHost->ClearMusicLoop();
}

void TrackChanger::Shuffle() {
    ContainerUtils::Shuffle(bgmplayorder);
    shuffled_ = true;
    // The current track keeps playing and only its place is looked up anew. With the order 2, 0, 1
    // and track 0 playing, the place becomes 1 and the next track is 1.
    bgmindex = curBgmPlaying < 0 ? 0 : PositionOf(curBgmPlaying);
}

void TrackChanger::DisableShuffle() {
    std::iota(bgmplayorder.begin(), bgmplayorder.end(), 0);
    shuffled_ = false;
    // In list order place and track number are the same; with no current track (-1) the place is
    // 0.
    bgmindex = std::max(curBgmPlaying, 0);
}

// Makes the title music the current track without starting it, or sets -1 when the list lacks it.
// The play order is left alone, so shuffling outlasts a reopened screen.
void TrackChanger::Reset() {
    const auto at = std::find(bgmfn.begin(), bgmfn.end(), kTitleTrack);
    curBgmPlaying = at == bgmfn.end() ? -1 : static_cast<std::int32_t>(at - bgmfn.begin());
    // The title music's place in the play order, shuffled or not.
    bgmindex = curBgmPlaying < 0 ? 0 : PositionOf(curBgmPlaying);
}

// ---- UIMusic ----

platform::Vector2 UIMusic::TrackPosition(std::int32_t index) {
    const float x = index % 2 == 0 ? -kColumnX : kColumnX;
    const float y = -kRowStep * (static_cast<float>(index / 2) + 0.5f);
    return {x, y};
}

// An odd count rounds up to a full row, and one row step is added as spare room: 5 tracks take 3
// rows and a height of 4 steps.
float UIMusic::ContentHeight(std::int32_t count) {
    const std::int32_t rows = (count + 1) / 2;
    return kRowStep * static_cast<float>(rows) + kRowStep;
}

// Gives the scroll position (0 is the top) that brings a track's row into view, or -1 for no
// scrolling. If 6 rows were visible, 40 tracks would give 20 rows and a span of 14; at 0.5 rows 7
// to 12 show. Index 30 is row 15, so the result is (15 - 5) / 14, about 0.71, with that row at the
// bottom.
float UIMusic::ScrollFor(std::int32_t index, std::int32_t count, float relativePos) {
    const std::int32_t rows = (count + 1) / 2;
    const std::int32_t span = rows - kVisibleRows;
    if (span <= 0) return -1.0f;  // every row is in view
    // Halves go to the even neighbour (the default rounding mode).
    const auto first = static_cast<std::int32_t>(std::nearbyint(relativePos * static_cast<float>(span)));
    const std::int32_t row = index / 2;
    if (row >= first && row <= first + kVisibleRows - 1) return -1.0f;
    return std::clamp(static_cast<float>(row - (kVisibleRows - 1)) / static_cast<float>(span), 0.0f, 1.0f);
}

UIMusic::UIMusic() = default;
UIMusic::~UIMusic() = default;

void UIMusic::Awake() {
    if (!trackChanger) trackChanger = gameObject().GetComponent<TrackChanger>();
    if (platform::GameObject* c = gameObject().Find("TrackArea/Viewport/Tracks")) {
        content_ = c;
        group_ = c->GetComponent<platform::ToggleGroup>();
        if (!group_) group_ = &c->AddComponent<platform::ToggleGroup>();
        // No toggle may be on at all, as when the current track is -1.
        group_->SetAllowSwitchOff(true);
    }
    if (platform::GameObject* v = gameObject().Find("TrackArea/Viewport")) scroll_ = v->GetComponent<ScrollArea>();
    if (!content_) log::Warning("The music gallery has no track area; it shows no tracks");
    if (trackChanger) {
        connections_.push_back(trackChanger->TrackChanged.Connect([this](std::int32_t index) {
            MarkCurrent();
            // Set quietly: a notified change would run TogglePlay and start the track a second
            // time.
            if (PlayButton) screen_parts::SetToggleQuietly(*PlayButton, true);
            if (scroll_) {
                const float to = ScrollFor(index, static_cast<std::int32_t>(toggles_.size()), scroll_->RelativePos());
                if (to >= 0.0f) scroll_->ScrollTo(to);
            }
        }));
        connections_.push_back(trackChanger->InitDone.Connect([this] { CreateTrackButtons(); }));
    }
    BindDefinition();
}

void UIMusic::BindDefinition() {
    platform::GameObject* root = gameObject().Find("MusicDef");
    if (!root || uid_) return;
    // Kept even if reading the definition fails, so a second call returns early and does not bind
    // the actions twice.
    uid_ = std::make_unique<UIDefine>(*root->rectTransform());
    if (!screen_parts::ReadDefinition(*uid_, "music.csv", "music gallery")) return;
    for (const auto& element : uid_->subobj) {
        const std::string& name = element->Name();
        if (name == "prev") {
            element->AssignBtnAction([this] { BgmNext(-1); });
        } else if (name == "next") {
            element->AssignBtnAction([this] { BgmNext(+1); });
        } else if (name == "close") {
            element->AssignBtnAction([] {
                if (UIFlow* flow = UIFlow::current()) flow->ReturnScreen(true);
            });
        } else if (name == "cg") {
            element->AssignBtnAction([] {
                if (UIFlow* flow = UIFlow::current()) flow->OpenGalleryCG(true);
            });
        } else if (name == "sprites") {
            element->AssignBtnAction([] {
                if (UIFlow* flow = UIFlow::current()) flow->OpenSpriteGallery(true);
            });
        }
        if (element->type == UIDefine::UIElement::elemtype::button)
            element->AssignSfx(std::string(name == "close" ? "ok2" : "ok1"));
        if (name == "play") {
            if (element->obj) PlayButton = element->obj->GetComponent<platform::Toggle>();
            element->AssignRadioAction([this](bool on) { TogglePlay(on); });
        } else if (name == "shuffle") {
            element->AssignRadioAction([this](bool on) {
                if (!trackChanger) return;
                if (on) trackChanger->Shuffle();
                else trackChanger->DisableShuffle();
            });
        } else if (name == "loop") {
            element->AssignRadioAction([](bool on) {
                // The setting is stored for the tracks DoPlay starts later; the calls after it
                // change the music now playing.
                musicHost->SetMusicLoop(on);
                if (on) musicHost->RestoreMusicLoop();
                else musicHost->ClearMusicLoop();
            });
        }
    }
}

void UIMusic::OnDisable() {
    // Closed over the title: the title comes back with its own music, looping again.
    UIFlow* flow = UIFlow::current();
    if (!flow || !flow->titleMenu || flow->top() != flow->titleMenu) return;
    musicHost->RestoreMusicLoop();
    flow->titleMenu->SetActive(true);
    UITitle::ReturnToTitleMenu(true);
}

// The handlers capture this object, so they must be cut before it goes; the track changer may live
// on another object.
void UIMusic::OnDestroy() { connections_.clear(); }

void UIMusic::ShowMusicGallery() {
    // Must come before RefreshUI, which marks whatever track is current.
    if (trackChanger) trackChanger->Reset();
    RefreshUI();
    if (!musicHost->MusicLoop()) musicHost->ClearMusicLoop();
    // The controls show what is so; setting them starts and stops nothing.
    if (PlayButton) screen_parts::SetToggleQuietly(*PlayButton, musicHost->MusicMeantToPlay());
    if (uid_) {
        if (UIDefine::UIElement* e = uid_->Find("shuffle"); e && e->obj)
            if (auto* t = e->obj->GetComponent<platform::Toggle>())
                screen_parts::SetToggleQuietly(*t, trackChanger && trackChanger->shuffled());
        if (UIDefine::UIElement* e = uid_->Find("loop"); e && e->obj)
            if (auto* t = e->obj->GetComponent<platform::Toggle>()) screen_parts::SetToggleQuietly(*t, musicHost->MusicLoop());
    }
}

void UIMusic::CreateTrackButtons() {
    if (built_ || !trackChanger || !content_ || !trackTemplate) return;
    // Set only once all parts are there, so a call made too early does not block a later one.
    built_ = true;
    const std::int32_t n = trackChanger->NumTracks();
    for (std::int32_t i = 0; i < n; ++i) {
        platform::GameObject& item = gameObject().scene().Clone(*trackTemplate, content_);
        item.SetName("item" + std::to_string(i));
        item.SetActive(true);
        if (platform::RectTransform* rt = item.rectTransform()) {
            rt->SetAnchorMin({0.5f, 1.0f});
            rt->SetAnchorMax({0.5f, 1.0f});
            rt->SetPivot({0.5f, 0.5f});
            rt->SetAnchoredPosition(TrackPosition(i));
        }
        auto* toggle = item.GetComponent<platform::Toggle>();
        // The position in toggles_ serves as the track number elsewhere. It holds because the
        // clones share one template: either each has a Toggle or none does.
        if (!toggle) continue;
        // Switched off before it joins the group and gets its handler, so a template left on
        // selects no track.
        toggle->SetIsOnWithoutNotify(false);
        toggle->SetGroup(group_);
        connections_.push_back(toggle->onValueChanged.Connect([this, i](bool on) { OnSelectedTrackChanged(i, on); }));
        toggles_.push_back(toggle);
    }
    // The content gets its height before the scroll area measures itself and decides on the
    // scrollbar.
    if (platform::RectTransform* rt = content_->rectTransform())
        rt->SetSizeDelta({rt->sizeDelta().x, ContentHeight(n)});
    if (scroll_) {
        scroll_->UpdateAreaSize();
        screen_parts::ShowScrollbarWhenNeeded(*scroll_);
    }
    RefreshUI();
}

void UIMusic::RefreshUI() {
    if (!trackChanger) return;
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        const std::string& file = trackChanger->TrackAt(static_cast<std::int32_t>(i));
        platform::GameObject& item = toggles_[i]->gameObject();
        if (auto* text = item.GetComponentInChildren<platform::Text>(true)) text->SetText(musicHost->Title(file));
        toggles_[i]->SetInteractable(musicHost->Heard(file));
    }
    MarkCurrent();
}

void UIMusic::MarkCurrent() {
    if (!trackChanger) return;
    const std::int32_t current = trackChanger->CurrentTrack();
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        const bool on = static_cast<std::int32_t>(i) == current;
        // Changed without notice, or marking a track would come back through
        // OnSelectedTrackChanged as a choice. The tint therefore has to be set by hand.
        toggles_[i]->SetIsOnWithoutNotify(on);
        Tint(static_cast<std::int32_t>(i), on);
    }
}

void UIMusic::Tint(std::int32_t index, bool on) {
    if (index < 0 || index >= static_cast<std::int32_t>(toggles_.size())) return;
    platform::GameObject& item = toggles_[static_cast<std::size_t>(index)]->gameObject();
    if (auto* image = item.GetComponentInChildren<platform::Image>(true))
        image->color = on ? currentTrackColor : platform::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void UIMusic::OnSelectedTrackChanged(std::int32_t index, bool on) {
    Tint(index, on);
    if (on && !ignoreTrackChanges) SelectTrack(index);
}

void UIMusic::SelectTrack(std::int32_t index) {
    if (!trackChanger || index < 0 || index >= trackChanger->NumTracks()) return;
    // Asked before Play, which makes the index current. Play ignores a track that was current
    // already, so with the music stopped that one needs Resume; any other has just been started.
    const bool wasCurrent = trackChanger->IsPlaying(index);
    trackChanger->Play(index);
    if (PlayButton && !PlayButton->isOn()) {
        // Stopped: the play control comes on and the chosen track plays (once, not twice).
        screen_parts::SetToggleQuietly(*PlayButton, true);
        if (wasCurrent) trackChanger->Resume();
    }
    if (scroll_) {
        const float to = ScrollFor(index, trackChanger->NumTracks(), scroll_->RelativePos());
        if (to >= 0.0f) scroll_->ScrollTo(to);
    }
}

void UIMusic::TogglePlay(bool play) {
    if (play) {
        if (trackChanger) trackChanger->Resume();
    } else {
        // The current track is kept, so switching on again plays the same one from Resume.
        // LateUpdate would take the silence after the fade for a track's end if MusicMeantToPlay
        // were still true.
        musicHost->FadeOutMusic(1000);
    }
}

void UIMusic::BgmNext(std::int32_t dir) {
    if (trackChanger) trackChanger->BgmNext(dir);
}

// False when no definition was bound.
bool UIMusic::Press(std::string_view element) {
    return uid_ && screen_parts::Press(*uid_, element);
}

}  // namespace bramble
