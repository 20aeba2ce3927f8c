/*
 * Maps a moving window of consecutive backlog entries onto a fixed set of message frames. Init
 * builds the frames once from the scene's template and the definition, then ShowBacklog takes the
 * backlog from the host and starts at the newest entries. Keys, wheel, pad, drag and inertia
 * change idxBegin_ through Scroll, while the scrollbar sets it through UpdateScroll; both end in
 * RefreshUI, which rewrites the frames and refits their texts. Actions on a frame go through
 * EntryOfFrame, which turns a frame number into an entry or null. The host answers for engine
 * services and flow_ for the screen stack, so leaving the screen goes through HideBacklog or the
 * close button.
 */
#include "menus/ui_backlog.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/error.h"
#include "core/log.h"
#include "media/assets/util_text.h"
#include "platform/input_state.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "state/backlog.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

UIBacklog::Host defaultHost;
// Points at a usable host at any time: SetHost puts the default back on null, so the methods here
// call through it without a check.
UIBacklog::Host* backlogHost = &defaultHost;

constexpr std::int32_t kEnglish = 0;
// Messages at least this tall (reference pixels) shrink in English.
constexpr float kMaxMessageHeight = 180.0f;

// One attempt at making a long message fit. A fontSize of 0 keeps the size that an earlier attempt
// or the base setting left.
struct FitStep {
    float spacing;
    int fontSize;  // 0: unchanged
};
// The English steps after the first try, the last kept whatever the height.
constexpr std::array<FitStep, 6> kFitSteps = {{{-1.5f, 0}, {-1.8f, 0}, {-2.0f, 0}, {-2.6f, 43}, {-2.6f, 40}, {-3.0f, 38}}};

// nearbyint in the default rounding mode sends ties to the even number: 0.5 gives 0, 1.5 gives 2,
// 2.5 gives 2. A non-finite value gives 0, and the clamp keeps the cast inside the 32-bit range.
std::int32_t RoundHalfEven(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, -1.0e9f, 1.0e9f)));
}

void ClearSelection() {
    if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(nullptr);
}

// A stretched child of the frame holding a definition part (the plate) or one placed at the
// frame's right (its buttons).
void FitIntoFrame(platform::GameObject& part, platform::GameObject& frame, std::optional<float> rightOffset) {
    part.SetParent(&frame, false);
    platform::RectTransform& rt = *part.rectTransform();
    if (!rightOffset) {
        // Anchors in opposite corners with a zero size delta make the plate follow the frame's
        // size.
        rt.SetAnchorMin(platform::Vector2(0, 0));
        rt.SetAnchorMax(platform::Vector2(1, 1));
        rt.SetPivot(platform::Vector2(0.5f, 0.5f));
        rt.SetAnchoredPosition(platform::Vector2(0, 0));
        rt.SetSizeDelta(platform::Vector2(0, 0));
        // First among the siblings, the plate is drawn beneath the frame's texts and buttons;
        // without a raycast target it leaves clicks and drags to the message.
        part.SetSiblingIndex(0);
        if (auto* im = part.GetComponent<platform::Image>()) im->raycastTarget = false;
        return;
    }
    // Anchored to the middle of the right edge, so a negative offset lies inside the frame: -150
    // puts the part's middle 150 units left of that edge.
    rt.SetAnchorMin(platform::Vector2(1, 0.5f));
    rt.SetAnchorMax(platform::Vector2(1, 0.5f));
    rt.SetPivot(platform::Vector2(0.5f, 0.5f));
    rt.SetAnchoredPosition(platform::Vector2(*rightOffset, 0));
}

// The definition's pictures of the template's parts onto a copy's (after a language reload the
// definition refreshes only the template's).
void CopyPictures(const platform::GameObject& from, platform::GameObject& to) {
    for (const char* part : {"plate", "voice", "bookmark"}) {
        const platform::GameObject* a = from.Find(part);
        platform::GameObject* b = to.Find(part);
        // A part missing on either side is skipped, so a definition without buttons still
        // refreshes the plate.
        if (!a || !b) continue;
        const auto* ia = a->GetComponent<platform::Image>();
        if (auto* ib = b->GetComponent<platform::Image>(); ia && ib) ib->sprite = ia->sprite;
        const auto* ba = a->GetComponent<platform::Button>();
        // The button's state pictures are separate from its image and have to be copied as well,
        // or a copy would show the old ones when highlighted or pressed.
        if (auto* bb = b->GetComponent<platform::Button>(); ba && bb) bb->spriteState = ba->spriteState;
    }
}

// Voice channel k sits at aud[k + 2]: 0 reads aud[2] and 7 reads aud[9]. An empty file name counts
// as no voice, and a true result makes it valid to dereference fn.
bool HasVoice(const BacklogEntry& entry, std::int32_t k) {
    const auto& a = entry.aud[static_cast<std::size_t>(k + 2)];
    return a.fn.has_value() && !a.fn->empty();
}

}  // namespace

UIBacklog::UIBacklog() = default;
UIBacklog::~UIBacklog() = default;

void UIBacklog::SetHost(Host* host) { backlogHost = host ? host : &defaultHost; }
UIBacklog::Host* UIBacklog::host() { return backlogHost; }

// Accepts "logt" followed by digits alone: "logt3" gives 3, while "logt" and "logt3a" give none.
std::optional<std::int32_t> UIBacklog::FrameNumber(std::string_view name) {
    if (name.size() < 5 || name.substr(0, 4) != "logt") return std::nullopt;
    std::int32_t n = 0;
    for (char c : name.substr(4)) {
        // The bound is tested before the next digit is added, so n cannot pass 10009 and the
        // multiplication cannot overflow.
        if (c < '0' || c > '9' || n > 1000) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

void UIBacklog::Init() {
    if (initialised_) return;
    // Set before the work begins, so a call that comes back here during set-up returns at once
    // instead of building the frames twice.
    initialised_ = true;
    uicanvas_ = gameObject().transform().parent() ? &gameObject().transform().parent()->gameObject() : nullptr;
    // The definition: the backdrop, the frame's parts, the close button and the scrollbar.
    uid_ = std::make_unique<UIDefine>(*gameObject().rectTransform(), [] {});
    try {
        uid_->ReadDef("backlog.csv");
    } catch (const InvalidOperation&) {
        // Both failures are survivable: the code below tests each part before using it, so the
        // frames still come up with their texts.
        log::Warning("The game has no backlog.csv; the backlog shows without its pictures");
    } catch (const std::exception& e) {
        log::Error(std::string("The backlog's definition backlog.csv cannot be used (") + e.what() +
                   "); the backlog shows without some of its parts");
    }
    // The backdrop lies under everything else.
    if (UIDefine::UIElement* bg = uid_->Find("background"); bg && bg->obj) {
        bg->obj->SetSiblingIndex(0);
        if (auto* im = bg->obj->GetComponent<platform::Image>()) im->raycastTarget = false;
    }
    // The frames: the template with the definition's plate and buttons, then its four copies.
    if (firstframe) {
        // The parts go into the template before it is cloned; that is how the four copies get
        // their own plate and buttons.
        if (UIDefine::UIElement* plate = uid_->Find("plate"); plate && plate->obj)
            FitIntoFrame(*plate->obj, *firstframe, std::nullopt);
        if (UIDefine::UIElement* voice = uid_->Find("voice"); voice && voice->obj)
            FitIntoFrame(*voice->obj, *firstframe, -150.0f);
        if (UIDefine::UIElement* mark = uid_->Find("bookmark"); mark && mark->obj)
            FitIntoFrame(*mark->obj, *firstframe, -60.0f);
        msgframe_[0].root = firstframe;
        for (std::int32_t i = 1; i < kFrames; ++i) {
            platform::GameObject& copy = scene().Clone(*firstframe, firstframe->transform().parent()
                                                                        ? &firstframe->transform().parent()->gameObject()
                                                                        : nullptr);
            copy.SetName("logt" + std::to_string(i));
            msgframe_[static_cast<std::size_t>(i)].root = &copy;
        }
        for (std::int32_t i = 0; i < kFrames; ++i) {
            MsgFrame& f = msgframe_[static_cast<std::size_t>(i)];
            // Gives 1.0, 0.8, 0.6, 0.4 and 0.2 from the top frame down. Since the pivot uses the
            // same fraction as the anchor, frames of height h in an area of height H lie 0.2 * (H
            // - h) apart: 180 units for H = 1000 and h = 100.
            const float at = 1.0f - 0.2f * static_cast<float>(i);
            platform::RectTransform& rt = *f.root->rectTransform();
            rt.SetAnchorMin(platform::Vector2(0.5f, at));
            rt.SetAnchorMax(platform::Vector2(0.5f, at));
            rt.SetPivot(platform::Vector2(0.5f, at));
            rt.SetAnchoredPosition(platform::Vector2(0, 0));
            // The handlers get the number from the object's name; the loop index stands in when
            // the template's name does not parse.
            const std::int32_t number = FrameNumber(f.root->name()).value_or(i);
            if (platform::GameObject* m = f.root->Find("msgtxt")) {
                f.msgtxt = m->GetComponent<platform::Text>();
                auto& handler = m->AddComponent<BacklogMessage>();
                // The message component needs both fields to reach this screen: it passes its
                // frame number to JumpLine and its drags to the owner.
                handler.owner = this;
                handler.frame = number;
            }
            if (platform::GameObject* n = f.root->Find("nametxt")) f.nametxt = n->GetComponent<platform::Text>();
            if (f.msgtxt) f.msgtxt->SetText("");
            if (f.nametxt) f.nametxt->SetText("");
            f.glow = f.root->Find("glow");
            f.voice = f.root->Find("voice");
            f.bookmark = f.root->Find("bookmark");
            if (f.voice) UIDefine::AssignBtnAction(*f.voice, [this, number] { VoiceReplay(number); });
            if (f.bookmark) UIDefine::AssignBtnAction(*f.bookmark, [this, number] { BookmarkVoice(number); });
        }
    }
    connections_.push_back(UIEnvironment::LanguageChanged.Connect([this] {
        // Starts at 1 because frame 0 is the template, the source of the copying.
        for (std::size_t i = 1; i < msgframe_.size(); ++i) {
            if (msgframe_[0].root && msgframe_[i].root) CopyPictures(*msgframe_[0].root, *msgframe_[i].root);
        }
    }));
    if (platform::GameObject* flowchart = gameObject().Find("flowchart")) {
        UIDefine::AssignBtnAction(*flowchart, [this] { OpenFlowchart(); });
    }
    if (platform::GameObject* close = gameObject().Find("close")) {
        UIDefine::AssignBtnAction(*close, [this] {
            if (flow_) flow_->ReturnScreen(true);
        });
    }
    if (platform::GameObject* bar = gameObject().Find("Scrollbar")) {
        scrollbar_ = bar->GetComponent<platform::Slider>();
        if (scrollbar_) connections_.push_back(scrollbar_->onValueChanged.Connect([this](float v) { UpdateScroll(v); }));
    }
    idxBegin_ = 0;
}

void UIBacklog::Start() {
    // Read before Init sets the flag. If ShowBacklog already set the screen up, this is false and
    // the open screen is not closed here.
    const bool first = !initialised_;
    Init();
    if (first && uicanvas_ && !(flow_ && flow_->top() == uicanvas_)) {
        // The flag is up while the canvas is switched off, so OnDisable can tell this closing from
        // one by the reader and does not bring up the text window.
        settingUp_ = true;
        uicanvas_->SetActive(false);
        settingUp_ = false;
    }
}

void UIBacklog::OnEnable() { backlogHost->SetBookmark(nullptr); }

void UIBacklog::OnDisable() {
    if (!initialised_ || settingUp_) return;  // closed at set-up: the text window stays as it is
    backlogHost->ShowTextWindow();
    // Ends inertia and forgets held triggers, so neither carries over to the next showing and a
    // new press steps at once.
    inertialScrollOngoing_ = false;
    inertialScrollSpeed_ = 0.0f;
    triggerHeld_ = {};
}

void UIBacklog::OnDestroy() { connections_.clear(); }

std::int32_t UIBacklog::count() const { return b_ ? static_cast<std::int32_t>(b_->entries.size()) : 0; }

// The bridge from frame to entry: with idxBegin_ 7, frame 4 is entry 11. It returns null without a
// backlog, for a frame outside 0..4 and past the last entry; the sum is 64-bit so that it cannot
// overflow.
const BacklogEntry* UIBacklog::EntryOfFrame(std::int32_t frame) const {
    const std::int64_t index = static_cast<std::int64_t>(idxBegin_) + frame;
    if (!b_ || frame < 0 || frame >= kFrames || index < 0 || index >= count()) return nullptr;
    return &b_->entries[static_cast<std::size_t>(index)];
}

void UIBacklog::ShowBacklog() {
    Init();
    b_ = backlogHost->backlog();
    // Shows the last page: 12 entries start at 7 and fill the frames with 7 to 11, while three
    // entries start at 0 and leave two frames empty.
    idxBegin_ = std::max(count() - kFrames, 0);
    backlogHost->PlaySysVoice("backlog");
    RefreshUI();
    // The slider runs from 1 at the oldest entries to 0 at the newest, and a list that fits the
    // frames rests at 1. Setting it without notice keeps UpdateScroll from running.
    if (scrollbar_) scrollbar_->SetValueWithoutNotify(count() < kFrames + 1 ? 1.0f : 0.0f);
    cursorIdx_ = 0;
    inertialScrollOngoing_ = false;
    inertialScrollSpeed_ = 0.0f;
    MoveSel(0, false);
}

void UIBacklog::HideBacklog() {
    // Acts just while this canvas is on top, so a call that comes late cannot close some other
    // screen.
    if (flow_ && flow_->top() == uicanvas_) flow_->ReturnScreen(true);
}

void UIBacklog::JumpLine(std::int32_t frame) {
    if (!EntryOfFrame(frame)) return;  // an empty frame has no line
    // The entry's index is fixed before the screen closes; the jump itself follows once the
    // backlog has been asked to leave the stack.
    const std::int32_t index = idxBegin_ + frame;
    if (flow_) flow_->Sfx("ok1");
    HideBacklog();
    if (flow_) flow_->JumpFromBacklog(index);
}

// Replays each channel that has a voice in this entry, so a line spoken by several voices sounds
// complete.
void UIBacklog::VoiceReplay(std::int32_t frame) {
    const BacklogEntry* entry = EntryOfFrame(frame);
    if (!entry) return;
    for (std::int32_t k = 0; k < kVoiceChannels; ++k) {
        if (!HasVoice(*entry, k)) continue;
        // The replay leaves which voice counts as the current line's as it was.
        std::optional<std::string> current = backlogHost->VoiceName(k);
        backlogHost->PlayVoice(*entry->aud[static_cast<std::size_t>(k + 2)].fn, k);
        backlogHost->SetVoiceName(k, std::move(current));
    }
}

// Bookmarks look at voice channel 0 alone, which is also what RefreshUI uses to show the button.
// The entry is handed to the host before the bookmark screen opens, so that it is there to be
// picked up.
void UIBacklog::BookmarkVoice(std::int32_t frame) {
    const BacklogEntry* entry = EntryOfFrame(frame);
    if (!entry || !HasVoice(*entry, 0)) return;
    backlogHost->SetBookmark(entry);
    if (flow_) {
        flow_->Sfx("ok1");
        flow_->OpenVoiceBookmarks();
    }
}

void UIBacklog::OpenFlowchart() {
    if (flow_) flow_->OpenFlowchart(false);
}

// Moves idxBegin_ within 0 to n - 5 and redraws. With 12 entries the limit is 7: from 6, a
// distance of 4 aims at 10 and stops at 7, and with `exit` it closes the screen. Landing exactly
// on 7 does not close.
void UIBacklog::Scroll(std::int32_t distance, bool exit) {
    const std::int32_t n = count();
    const std::int32_t maximum = std::max(n - kFrames, 0);
    if (n >= kFrames || !exit) {
        const std::int64_t target = static_cast<std::int64_t>(idxBegin_) + distance;
        if (target < 0) {
            idxBegin_ = 0;
        } else if (target > maximum) {
            idxBegin_ = maximum;
            if (exit) {
                HideBacklog();
                // Once closed, the slider and the frames are left as they are; the next
                // ShowBacklog sets them again.
                return;
            }
        } else {
            idxBegin_ = static_cast<std::int32_t>(target);
        }
    } else if (distance > 0) {
        // A short list closes on the same direction as a full one: past the newest entry.
        HideBacklog();
        return;
    }
    // A span of at least 1 avoids a division by zero for short lists. With 12 entries, index 7
    // gives 0 and index 0 gives 1.
    const float span = n - kFrames > 0 ? static_cast<float>(n - kFrames) : 1.0f;
    if (scrollbar_) scrollbar_->SetValueWithoutNotify(1.0f - static_cast<float>(idxBegin_) / span);
    RefreshUI();
}

// Just the sign of the distance counts: the cursor moves one frame per call. A distance of 0 plays
// no sound and only brings the cursor back into range.
void UIBacklog::MoveSel(std::int32_t distance, bool exit) {
    if (distance != 0) {
        if (flow_) flow_->Sfx("sel1");
        cursorIdx_ += distance < 0 ? -1 : 1;
    }
    // The cursor stays on the frames that show an entry: past the last one it scrolls on (and a
    // short list, like a full one, closes there when asked to).
    const std::int32_t last = std::max(std::min(count(), kFrames) - 1, 0);
    if (cursorIdx_ < 0) {
        cursorIdx_ = 0;
        Scroll(-1, false);
    } else if (cursorIdx_ > last) {
        cursorIdx_ = last;
        Scroll(1, exit);
    }
}

void UIBacklog::UpdateScroll(float value) {
    const std::int32_t maximum = std::max(count() - kFrames, 0);
    // Inverse of the slider value that Scroll writes: with 12 entries, 0.5 gives 3.5 and rounds to
    // 4. The slider is not written back, so the handle stays where the reader holds it.
    idxBegin_ = std::clamp(RoundHalfEven((1.0f - value) * static_cast<float>(maximum)), 0, maximum);
    RefreshUI();
}

// Writes the entries from idxBegin_ on into the frames. Fonts and texts must be in place before
// EnsureTextFit, because it measures the height they produce.
void UIBacklog::RefreshUI() {
    const std::shared_ptr<platform::Font> font = backlogHost->TextFont();
    const std::int32_t n = count();
    for (std::int32_t i = 0; i < kFrames; ++i) {
        MsgFrame& f = msgframe_[static_cast<std::size_t>(i)];
        if (!f.root) continue;
        if (f.msgtxt) f.msgtxt->SetFont(font);
        if (f.nametxt) f.nametxt->SetFont(font);
        // Frames beyond the entries are hidden and keep their old text, which the fitting below
        // passes over because they are inactive.
        f.root->SetActive(i < n);
        const BacklogEntry* entry = EntryOfFrame(i);
        if (!entry) continue;
        std::string name, message;
        UtilText::SplitLangStr(entry->charname(), entry->text(), name, message);
        if (f.nametxt) f.nametxt->SetText(name);
        if (f.msgtxt) f.msgtxt->SetText(UIAdv::PrepTextTags(message));
        bool voiced = false;
        for (std::int32_t k = 0; k < kVoiceChannels && !voiced; ++k) voiced = HasVoice(*entry, k);
        if (f.voice) f.voice->SetActive(voiced);
        if (f.bookmark) f.bookmark->SetActive(HasVoice(*entry, 0));
    }
    EnsureTextFit();
}

void UIBacklog::EnsureTextFit() {
    const std::int32_t fontIndex = backlogHost->FontIndex();
    // The base size and spacing come back first, so a frame that was shrunk for a long message
    // does not stay small for the short one that follows.
    for (MsgFrame& f : msgframe_) {
        for (platform::Text* t : {f.msgtxt, f.nametxt}) {
            if (!t) continue;
            if (fontIndex == 1) {
                t->SetFontSize(49);
                t->SetLineSpacing(-5.0f);
                t->SetCharacterSpacing(0.0f);
            } else if (fontIndex == 0) {
                t->SetFontSize(42);
                t->SetLineSpacing(-10.0f);
                t->SetCharacterSpacing(0.0f);
            }
        }
    }
    if (UtilText::CurrentLanguage() != kEnglish) return;
    for (MsgFrame& f : msgframe_) {
        if (!f.msgtxt || !f.root || !f.root->activeSelf() || f.msgtxt->text().empty()) continue;
        if (f.msgtxt->preferredHeight() < kMaxMessageHeight) continue;
        // Tries the steps in order until the message is lower than the limit. At 49 points the
        // first three tighten the spacing alone, then the size falls to 43, 40 and 38.
        for (const FitStep& step : kFitSteps) {
            f.msgtxt->SetCharacterSpacing(step.spacing);
            if (step.fontSize > 0) f.msgtxt->SetFontSize(step.fontSize);
            if (&step == &kFitSteps.back() || f.msgtxt->preferredHeight() < kMaxMessageHeight) break;
        }
    }
}

// Drag counts its rows from this index rather than from the last position, so rounding does not
// add up over a long drag.
void UIBacklog::BeginDrag() { dragStartIdx_ = idxBegin_; }

void UIBacklog::Drag(float pointerY, float pressY, float lastDeltaY) {
    const float scale = UIEnvironment::screenSize.y / 1080.0f;
    const float step = scale * framedistance;
    if (!(step > 0.0f) || !std::isfinite(step)) return;  // no frame step to count rows by
    // At a screen height of 2160 the scale is 2; with a frame step of 150 one row is 300 pixels,
    // so 450 pixels upward are 1.5 rows and round to 2. Moving up leads to newer entries.
    const std::int32_t rows = RoundHalfEven((pointerY - pressY) / step);
    const std::int32_t target = std::max(dragStartIdx_ + rows, 0);
    // Scroll takes a distance, so the absolute target is turned into one from the current index.
    // Dragging beyond the newest entry closes the screen.
    Scroll(target - idxBegin_, true);
    const float dt = scene().clock().deltaTime();
    // Speed in reference pixels per second: 20 pixels at scale 2 in 0.02 seconds give 500. A frame
    // time of zero gives no speed instead of a division by zero.
    inertialScrollSpeed_ = dt > 0.0f && scale > 0.0f ? lastDeltaY / scale / dt : 0.0f;
}

void UIBacklog::EndDrag() {
    if (inertialScrollOngoing_) return;
    inertialScrollOngoing_ = true;
    // Travel left from an earlier glide would shift the first row of this one.
    inertialTravel_ = 0.0f;
}

void UIBacklog::InertialStep(float frameTime) {
    if (!inertialScrollOngoing_) return;
    if (inertialScrollSpeed_ == 0.0f || !(framedistance > 0.0f) || !std::isfinite(inertialScrollSpeed_)) {
        inertialScrollOngoing_ = false;
        inertialScrollSpeed_ = 0.0f;
        return;
    }
    // The magnitude is slowed and stopped at 0, then gets its sign back, so braking cannot turn
    // the movement round. The following call sees the zero and ends the glide.
    const float slowed = std::max(std::fabs(inertialScrollSpeed_) - kDeceleration * frameTime, 0.0f);
    inertialScrollSpeed_ = std::copysign(slowed, inertialScrollSpeed_);
    inertialTravel_ += frameTime * inertialScrollSpeed_;
    const std::int32_t steps = RoundHalfEven(inertialTravel_ / framedistance);
    if (steps != 0) Scroll(steps, true);
    // The part short of a row carries over. With a step of 150, 0.02-second frames and a speed of
    // 3000, travel is 56, then 108; 108 / 150 rounds to one row and leaves -42.
    inertialTravel_ -= static_cast<float>(steps) * framedistance;
}

bool UIBacklog::OnTop() const { return flow_ && uicanvas_ && flow_->top() == uicanvas_; }

void UIBacklog::Update() {
    if (!initialised_) return;
    const float dt = scene().clock().deltaTime();
    // Inertia runs before the stack is checked, so a glide that closes the screen also ends this
    // frame's input handling.
    if (inertialScrollOngoing_) InertialStep(dt);
    if (!OnTop()) return;
    PadInput(dt);
    // Asked again because the pad may have opened the bookmark screen or otherwise left this one.
    if (OnTop()) RawInput();
}

// Zero in triggerHeld_ means not held. The first call steps at once, then steps fall due at 0.4,
// 0.48 and 0.56 seconds, no more than one per call.
bool UIBacklog::TriggerStep(std::size_t trigger, float frameTime) {
    float& since = triggerHeld_[trigger];
    float& next = triggerNext_[trigger];
    if (since == 0.0f) {
        // The small minimum keeps a frame time of zero from looking like a released trigger, which
        // would step again in the next frame.
        since = std::max(frameTime, 1.0e-6f);
        next = kRepeatDelay;
        return true;
    }
    since += frameTime;
    if (since < next) return false;
    next += kRepeatInterval;
    return true;
}

void UIBacklog::PadInput(float frameTime) {
    using B = PadMap::PadButton;
    const bool lt = PadMap::GetButton(B::LT, false);
    const bool rt = PadMap::GetButton(B::RT, false);
    // Releases are noted before the chain below, so a trigger let go while Up or Down is handled
    // still starts afresh at its next press.
    if (!lt) triggerHeld_[0] = 0.0f;
    if (!rt) triggerHeld_[1] = 0.0f;
    // One action per frame, the first that matches. No pad movement passes `exit`, so the pad
    // stops at the newest entry where the wheel and the Down key close the screen.
    if (PadMap::GetButton(B::Up, true)) {
        MoveSel(-1, false);
        ClearSelection();
    } else if (PadMap::GetButton(B::Down, true)) {
        MoveSel(1, false);
        ClearSelection();
    } else if (lt || rt) {
        // With both triggers held the left one wins.
        if (TriggerStep(lt ? 0 : 1, frameTime)) {
            Scroll(lt ? -1 : 1, false);
            if (flow_) flow_->Sfx("chg1");
        }
    } else if (PadMap::GetButton(B::Left, true)) {
        // nothing
    } else if (PadMap::GetButton(B::Right, true)) {
        BookmarkVoice(cursorIdx_);
    } else if (PadMap::GetButtonByAction(PadMap::Action::Enter, true)) {
        VoiceReplay(cursorIdx_);
    }
}

void UIBacklog::RawInput() {
    const platform::InputState* in = InputManager::input();
    if (!in) return;
    for (const platform::InputEvent& e : in->events()) {
        if (!OnTop()) return;  // closed by an earlier event of this frame
        if (e.used) continue;
        if (e.kind == platform::InputEvent::Kind::Scroll) {
            // Turned up (away from the reader): older entries; down: newer, past the newest it closes.
            if (e.delta > 0.0f) {
                Scroll(-1, false);
            } else if (e.delta < 0.0f) {
                Scroll(1, true);
            }
            e.Use();
        } else if (e.kind == platform::InputEvent::Kind::KeyReleased) {
            if (e.key == "Up") {
                MoveSel(-1, false);
                ClearSelection();
            } else if (e.key == "Down") {
                MoveSel(1, true);
                ClearSelection();
            } else if (e.key == "PageUp") {
                // Four of the five frames change, so one entry stays in view as a point of
                // reference.
                Scroll(-4, false);
            } else if (e.key == "PageDown") {
                Scroll(4, false);
            } else {
                continue;  // other keys are left to others
            }
            e.Use();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A message's pointer handlers

void BacklogMessage::OnPointerClick(platform::PointerEventData& e) {
    // dragged_ stays set until OnEndDrag, so a click that arrives before it is dropped and does
    // not jump to the line.
    if (dragged_) return;  // the release of a drag is no tap
    e.Use();
    if (owner) owner->JumpLine(frame);
}

void BacklogMessage::OnBeginDrag(platform::PointerEventData& e) {
    dragged_ = true;
    if (owner) owner->BeginDrag();
    e.Use();
}

void BacklogMessage::OnDrag(platform::PointerEventData& e) {
    // The press position gives the total distance for the rows, the delta the speed for the
    // inertia that EndDrag starts.
    if (owner) owner->Drag(e.position.y, e.pressPosition.y, e.delta.y);
}

void BacklogMessage::OnEndDrag(platform::PointerEventData& /*e*/) {
    dragged_ = false;
    if (owner) owner->EndDrag();
}

}  // namespace bramble
