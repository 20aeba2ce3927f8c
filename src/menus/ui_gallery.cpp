/*
 * Shows unlockable pictures, animations or replays as thumbnail slots under category tabs, and
 * opens the clicked one in a viewer or starts it as a replay. ReadItemList fills defmain_ from a
 * list file, FilterCategory copies the items of the current category into defs_, and RefreshUI
 * puts defs_ on the slots, so they must run in that order and slot i stands for defs_[i]. A slot
 * click reaches EntryClick, which fills a queue of pictures or variants; further clicks take
 * entries off it, and a click on the empty queue closes the viewer. ImageView, the component on
 * the viewer objects, turns clicks, drags and pinches into calls on the gallery and pairs the
 * opening and closing of the picture's archive.
 */
#include "menus/ui_gallery.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "media/image/image_data.h"
#include "menus/ui_title.h"
#include "platform/input_state.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "script/script_text.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

// The fallback host keeps galleryHost non-null, which is why the code below calls it without a
// check; SetHost(nullptr) comes back to it.
UIGallery::Host defaultHost;
UIGallery::Host* galleryHost = &defaultHost;

// Object names of the tabs under "Categories". Their order matters: the tab at index i selects
// category i + 1, so "Selka" is category 1.
constexpr const char* kCategoryNames[4] = {"Selka", "Orimi", "SD", "Others"};

UIFlow* Flow() { return UIFlow::current(); }

void Sfx(std::string_view name) {
    if (UIFlow* f = Flow()) f->Sfx(name);
}

void ClearSelection() {
    if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(nullptr);
}

// The archive part of an image name ("gallery/thumb" gives "gallery"), or empty.
std::string ArchivePart(std::string_view name) {
    const auto slash = name.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash));
}

// The image id inside its archive ("gallery/thumb" gives "thumb").
std::string_view ImagePart(std::string_view name) {
    const auto slash = name.find('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool IsShown(const platform::GameObject* o) { return o != nullptr && o->activeInHierarchy(); }

bool OnTop(const platform::GameObject* o) {
    const UIFlow* f = Flow();
    return o != nullptr && f != nullptr && f->top() == o;
}

// The exception ends up in FilterCategory, which logs it. EntryClick parses the mask itself and
// takes 0 for a bad one instead of throwing.
std::int32_t ParseMask(std::string_view text) {
    const auto m = number::TryParseInt(text);
    if (!m) throw FormatError("A gallery item's category mask is not an integer: \"" + std::string(text) + "\"");
    return *m;
}

// A variant number of an SD item, or none (logged) when the field is not an integer.
std::optional<std::int32_t> Variant(std::string_view text) {
    const auto v = number::TryParseInt(text);
    if (!v) log::Warning("An SD item's variant is not a number: \"" + std::string(text) + "\"; it is passed over");
    return v;
}

}  // namespace

void UIGallery::SetHost(Host* host) { galleryHost = host ? host : &defaultHost; }
UIGallery::Host* UIGallery::host() { return galleryHost; }

// A negative mask hides the item when allAges is set and otherwise counts as its absolute value.
// Replay lists test bit c, picture lists bit c - 1: mask 5 (binary 101) lies in replay categories
// 0 and 2, but in picture categories 1 and 3. In picture lists category 0 takes every item that
// passed the sign test, and mask 0 also falls into category 5.
bool UIGallery::InCategory(GalleryMode mode, std::string_view mask, std::int32_t c, bool allAges) {
    std::int32_t m = ParseMask(mask);
    if (m < 0) {
        if (allAges) return false;
        m = -m;
    }
    // Keeps the shifts below inside the 32-bit range.
    if (c < 0 || c > 30) return false;
    const auto bits = static_cast<std::uint32_t>(m);
    if (mode == GalleryMode::replay) return (bits & (1u << c)) != 0;
    return c == 0 || (c >= 1 && (bits & (1u << (c - 1))) != 0) || (m == 0 && c == 5);
}

// Drops the first two characters without looking at them and reads the rest as the index, so
// "cg12" gives 12. A result always lies below kSlots, which lets callers index items_ directly.
std::optional<std::size_t> UIGallery::SlotIndex(std::string_view objectName) {
    if (objectName.size() < 3) return std::nullopt;
    const auto n = number::TryParseInt(objectName.substr(2));
    if (!n || *n < 0 || static_cast<std::size_t>(*n) >= kSlots) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

// Picture categories run 0 to 5 and wrap, so 5 leads to 0. Replay categories run 0 to 2, and with
// allAges category 1 is stepped over: 0 leads to 2, and 2 to 0.
std::int32_t UIGallery::NextCategory(GalleryMode mode, std::int32_t c, bool allAges) {
    if (mode == GalleryMode::cg) return (c + 1) % 6;
    if (c == 0 && allAges) return 2;
    return (c + 1) % 3;
}

// --- showing ---

void UIGallery::OnEnable() {
    // Shown by the screen stack (the scene's own start-up wakes nothing here).
    if (!OnTop(&gameObject())) return;
    // Coming back to the front lifts the block that a started replay puts on clicks and input.
    replayStarted_ = false;
    galleryHost->PlaySysVoice("extra");
    if (initdone) return;
    InitUI();
    // Must be set before RefreshUI, which returns at once while it is false.
    initdone = true;
    ReadItemList();
    RefreshUI();
}

UIGallery::UIGallery() = default;
UIGallery::~UIGallery() = default;

// Looks the widgets up by name and wires their actions, once. A part that is not found leaves its
// pointer null and setup goes on, so later code has to test these pointers before use.
void UIGallery::InitUI() {
    uicanvas_ = &gameObject();
    uicg_ = uicanvas_->GetComponent<platform::CanvasGroup>();
    if (!uicg_) uicg_ = &uicanvas_->AddComponent<platform::CanvasGroup>();
    platform::GameObject* defArea = uicanvas_->Find("DefArea");
    if (!definition.empty() && defArea && defArea->rectTransform()) {
        uid_ = std::make_unique<UIDefine>(*defArea->rectTransform(), [] {});
        // Both failures are only logged: the built-in slots still work without the definition.
        try {
            uid_->ReadDef(definition);
        } catch (const InvalidOperation&) {
            log::Warning("The game has no " + definition + "; the gallery shows without its frame and tabs");
        } catch (const std::exception& e) {
            log::Error("The gallery's definition " + definition + " cannot be used (" + e.what() + ")");
        }
    }
    slotgrp_ = uicanvas_->Find("ImgArea/Viewport/ImgSlots");
    if (!slotgrp_) {
        log::Error("The gallery " + uicanvas_->name() + " has no ImgArea/Viewport/ImgSlots; it shows no items");
    } else {
        for (std::size_t i = 0; i < kSlots; ++i) {
            ImageItem& item = items_[i];
            item.grp = slotgrp_->Find("cg" + std::to_string(i));
            if (!item.grp) continue;
            if (platform::GameObject* img = item.grp->Find("img")) {
                item.pic = img->GetComponent<platform::Image>();
                // Taken before RefreshUI first resizes the picture; from then on this width stays
                // fixed and only the height follows the thumbnail.
                if (platform::RectTransform* rt = img->rectTransform()) item.width = rt->sizeDelta().x;
            }
            item.oframe = item.grp->Find("oframe");
            if (item.oframe && uid_) {
                // The slot's frame picture is the definition's "slotframe".
                if (auto* frame = item.oframe->GetComponent<platform::Image>()) {
                    if (auto sprite = uid_->LabelSprite("slotframe")) frame->sprite = std::move(sprite);
                }
            }
            if (item.oframe) {
                item.btn = item.oframe->GetComponent<platform::Button>();
                // A slot the pad moves onto says so with the select sound.
                if (!item.oframe->GetComponent<UIDefine::SelectSoundPlayer>())
                    item.oframe->AddComponent<UIDefine::SelectSoundPlayer>();
                // The lambda keeps the slot object, not the index; EntryClick gets the index back
                // from the object's name.
                platform::GameObject* slot = item.grp;
                UIDefine::AssignBtnAction(*item.oframe, [this, slot] { EntryClick(*slot); });
            }
        }
        // The slots are drawn over the rest of the screen.
        if (platform::GameObject* parent = slotgrp_->parent())
            slotgrp_->SetSiblingIndex(static_cast<int>(parent->childCount()));
    }
    // The definition's parts lie under its area.
    const auto part = [&](std::string_view name) -> platform::GameObject* {
        if (defArea) {
            if (platform::GameObject* o = defArea->Find(name)) return o;
        }
        return uicanvas_->Find(name);
    };
    if (platform::GameObject* tabs = part("Categories")) {
        for (std::size_t i = 0; i < categorybtn_.size(); ++i) {
            platform::GameObject* t = tabs->Find(kCategoryNames[i]);
            if (!t) continue;
            categorybtn_[i] = t->GetComponent<platform::Toggle>();
            if (!categorybtn_[i]) continue;
            // Switching tabs also reports the tab that went off; only the one turned on changes
            // the category. The connection is kept because the handler captures this, and
            // OnDestroy drops it.
            connections_.push_back(categorybtn_[i]->onValueChanged.Connect([this, i](bool on) {
                if (on) CharTabClick(static_cast<std::int32_t>(i) + 1);
            }));
        }
    }
    if (platform::GameObject* back = part("back")) UIDefine::AssignBtnAction(*back, [this] { ReturnToTitleScreen(); });
    // The buttons to the other galleries: each takes this one's place on the screen stack.
    const std::pair<const char*, void (*)(UIFlow&)> switches[] = {
        {"gallery_cg", [](UIFlow& f) { f.OpenGalleryCG(true, false); }},
        {"gallery_replay", [](UIFlow& f) { f.OpenGalleryReplay(true, UIFlow::TransitionType::txf); }},
        {"gallery_music", [](UIFlow& f) { f.OpenGalleryMusic(); }},
        {"gallery_sprite", [](UIFlow& f) { f.OpenSpriteGallery(true); }},
    };
    for (const auto& [name, open] : switches) {
        platform::GameObject* button = part(name);
        if (!button) continue;
        UIDefine::AssignBtnAction(*button, [this, open = open] {
            // While a viewer is open or a replay has started, the switch buttons do nothing, so
            // the gallery is not replaced underneath either.
            if (replayStarted_ || viewerShown()) return;
            Sfx("ok1");
            if (UIFlow* f = Flow()) open(*f);
        });
    }
}

// May run before the widgets exist: reading and filtering touch no widget, and RefreshUI waits for
// initdone. With reset false, a list already read keeps its current tab.
void UIGallery::ShowCgGallery(bool reset) {
    gallerymode = GalleryMode::cg;
    // The list is read once per run; a reset opening goes back to the first tab.
    if (!listRead_) {
        ReadItemList();
    } else if (reset && category != 1) {
        category = 1;
        FilterCategory();
    }
    RefreshUI();
}

// Reads the list again on each call, so defmain_ holds the replay list and not entries read in
// picture mode.
void UIGallery::ShowReplayGallery() {
    gallerymode = GalleryMode::replay;
    ReadItemList();
    category = 1;
    FilterCategory();
    RefreshUI();
}

// Field 0 is the thumbnail's image name, field 1 the category mask, and the fields from 2 on are
// labels or, for SD items, the animation and its variants. A missing file leaves the list empty.
// Reading always returns to category 1.
void UIGallery::ReadItemList() {
    const char* file = gallerymode == GalleryMode::cg ? "cglist.csv" : "replaylist.csv";
    defmain_.clear();
    if (auto lines = galleryHost->ReadList(file)) {
        for (const std::string& line : *lines) {
            if (line.empty() || line[0] == ',' || line[0] == ';') continue;
            Item item;
            item.fields = script_text::Split(line, ' ');
            // Later code reads fields 0 to 2 without a size check, so shorter lines must not get
            // into defmain_.
            if (item.fields.size() < 3) {
                log::Warning(std::string(file) + ": the line \"" + line + "\" has no image or label; it is passed over");
                continue;
            }
            defmain_.push_back(std::move(item));
        }
    } else {
        log::Warning(std::string("The gallery's list ") + file + " is missing; it shows no items");
    }
    listRead_ = true;
    category = 1;
    FilterCategory();
}

// Copies the matching items in list order. The slots still show the old set until RefreshUI runs,
// so each change of category needs both calls.
void UIGallery::FilterCategory() {
    defs_.clear();
    const bool allAges = galleryHost->AllAges();
    try {
        for (const Item& item : defmain_) {
            if (InCategory(gallerymode, item.fields[1], category, allAges)) defs_.push_back(item);
        }
    } catch (const FormatError& e) {
        // The filtering stops at the bad line; what came before it stays listed.
        log::Error(e.what());
    }
}

// One seen label is enough to unlock an item; ShowImage later shows only the pictures that were
// seen themselves.
bool UIGallery::Unlocked(const Item& item) const {
    for (std::size_t i = 2; i < item.fields.size(); ++i) {
        if (!item.fields[i].empty() && galleryHost->Seen(item.fields[i])) return true;
    }
    return false;
}

// Gives back one reference for each thumbnail that RefreshUI stored; calling it on an empty list
// does nothing.
void UIGallery::ReleaseThumbnails() {
    for (auto& t : idatathumb_) ImageData::Release(t);
    idatathumb_.clear();
}

void UIGallery::ReleaseCg() {
    // Only the reference this gallery took goes back: others may hold the same picture.
    if (idatacg_) ImageData::Release(idatacg_);
    idatacg_.reset();
}

// For "gallery/thumb" this opens the archive "gallery", grabs "thumb" and closes the archive
// again, but only if the opening here succeeded. The result can be null; otherwise the caller
// holds a reference it has to release.
std::shared_ptr<ImageData> UIGallery::GetSprite(const std::string& name) {
    const std::string archive = ArchivePart(name);
    const bool opened = !archive.empty() && galleryHost->OpenArchive(archive, true);
    std::shared_ptr<ImageData> image = galleryHost->GrabImage(archive.empty() ? std::string_view(name) : ImagePart(name));
    if (opened) galleryHost->CloseArchive(archive);
    return image;
}

// Works in two passes: the first hides unused and unlocked slots and blanks the locked ones, the
// second fills the unlocked ones and shows each slot that has an item. Items beyond kSlots get no
// slot.
void UIGallery::RefreshUI() {
    if (!initdone) return;
    ClearSelection();
    ReleaseThumbnails();
    for (std::size_t i = 0; i < categorybtn_.size(); ++i) {
        if (!categorybtn_[i]) continue;
        const bool current = static_cast<std::int32_t>(i) + 1 == category;
        // The current tab cannot be clicked again. Its state is set without notifying, because a
        // notification would run CharTabClick, which calls RefreshUI again.
        categorybtn_[i]->SetInteractable(!current);
        if (current) categorybtn_[i]->SetIsOnWithoutNotify(true);
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        ImageItem& slot = items_[i];
        if (!slot.grp) continue;
        if (i >= defs_.size() || Unlocked(defs_[i])) {
            slot.grp->SetActive(false);
        } else {
            // A locked slot shows its frame alone (an image without a picture would draw white).
            if (slot.pic) {
                slot.pic->sprite = nullptr;
                slot.pic->SetEnabled(false);
            }
            slot.unlock = false;
        }
    }
    for (std::size_t i = 0; i < kSlots && i < defs_.size(); ++i) {
        ImageItem& slot = items_[i];
        if (!slot.grp) continue;
        if (Unlocked(defs_[i])) {
            std::shared_ptr<ImageData> thumb = GetSprite(defs_[i].fields[0]);
            if (slot.pic) {
                // A thumbnail that cannot be shown leaves the frame alone, not the last one's picture.
                slot.pic->sprite = thumb ? thumb->sprite : nullptr;
                slot.pic->SetEnabled(thumb != nullptr);
            }
            if (thumb && slot.pic) {
                // Keeps the slot's width and scales the height by the picture's proportions: width
                // 320 with a 1920 by 1080 thumbnail gives a height of 180. The lower bound of 1
                // avoids a division by zero.
                const float tw = static_cast<float>(std::max(1, thumb->width()));
                const float th = static_cast<float>(thumb->height());
                if (platform::RectTransform* rt = slot.pic->gameObject().rectTransform())
                    rt->SetSizeDelta(platform::Vector2(slot.width, slot.width * th / tw));
            }
            // Stored even when the slot has no picture widget, so that the reference is released
            // later.
            if (thumb) idatathumb_.push_back(std::move(thumb));
            // Does not depend on the thumbnail: an unlocked item whose thumbnail failed to load
            // can still be opened.
            slot.unlock = true;
        } else {
            slot.unlock = false;
        }
        slot.grp->SetActive(true);
    }
}

// --- actions ---

void UIGallery::CharTabClick(std::int32_t subidx) {
    Sfx("chg1");
    category = subidx;
    // The filter comes first because RefreshUI draws whatever defs_ holds.
    FilterCategory();
    RefreshUI();
}

// Ignores locked slots, and slots past the end of defs_, which can keep an old unlock flag from a
// longer category.
void UIGallery::EntryClick(platform::GameObject& obj) {
    if (replayStarted_) return;
    const auto index = SlotIndex(obj.name());
    if (!index || !items_[*index].unlock || *index >= defs_.size()) return;
    Sfx("ok3");
    if (gallerymode == GalleryMode::replay) {
        StartReplay(*index);
        return;
    }
    // An SD item plays as an animation under every tab that lists it, not only under its own.
    const std::int32_t mask = std::abs(number::TryParseInt(defs_[*index].fields[1]).value_or(0));
    // The same bit rule as InCategory uses for pictures. The sign was dropped above, so a mask of
    // -4 is tested like 4.
    if ((static_cast<std::uint32_t>(mask) & (1u << (SDCategory - 1))) != 0) {
        ShowAnim(*index);
    } else {
        ShowImage(*index);
    }
}

void UIGallery::ReturnToTitleScreen() {
    if (UIFlow* f = Flow()) f->ReturnScreen(true);
}

bool UIGallery::ImageViewShown() const { return IsShown(imgviewgrp); }
bool UIGallery::AnimViewShown() const { return IsShown(animviewgrp); }
bool UIGallery::viewerShown() const { return ImageViewShown() || AnimViewShown(); }

// Puts the viewer on the screen stack, or just activates it when there is no flow, then clears the
// selection so that no slot stays selected under it.
void UIGallery::SetOpen(platform::GameObject& viewer) {
    if (UIFlow* f = Flow()) f->CallScreen(viewer, false, UIFlow::TransitionType::txf);
    else viewer.SetActive(true);
    ClearSelection();
}

// Queues the seen pictures in field order: with labels a, b and c of which a and c were seen, the
// viewer shows a, then c, and the next click closes it. If none was seen, no viewer opens.
void UIGallery::ShowImage(std::size_t index) {
    imgqueue_.clear();
    if (index < defs_.size()) {
        const Item& item = defs_[index];
        for (std::size_t i = 2; i < item.fields.size(); ++i) {
            if (!item.fields[i].empty() && galleryHost->Seen(item.fields[i])) imgqueue_.push_back(item.fields[i]);
        }
    }
    if (!imgqueue_.empty() && imgviewgrp) {
        numholdingfingers = 0;
        if (auto* view = imgviewgrp->GetComponent<ImageView>()) {
            view->Gallery = this;
            // Has to be set before SetOpen: ImageView::OnEnable opens this archive when the viewer
            // becomes active. ViewNextImg then finds the name unchanged and does not open it a
            // second time.
            view->ArchiveName = ArchivePart(imgqueue_.front());
        }
        imgviewobj_ = nullptr;
        if (auto* view = imgviewgrp->GetComponent<ImageView>()) imgviewobj_ = view->image();
        SetOpen(*imgviewgrp);
        ViewNextImg(false);
    }
    PadMap::CapturePressedButtons();
}

// Releases the picture on show, then shows the next in the queue, or leaves the viewer when the
// queue is empty.
void UIGallery::ViewNextImg(bool crossfade) {
    ReleaseCg();
    if (!imgqueue_.empty()) {
        // A copy, since pop_front destroys the queue's string.
        const std::string name = imgqueue_.front();
        imgqueue_.pop_front();
        if (crossfade) galleryHost->CrossFade(150);
        // Each picture keeps its own archive open while it shows.
        if (auto* view = imgviewgrp ? imgviewgrp->GetComponent<ImageView>() : nullptr) {
            const std::string archive = ArchivePart(name);
            // Consecutive pictures from one archive keep it open. On a change the old one is
            // closed and the new name remembered, so ImageView::OnDisable closes the one that is
            // open last.
            if (archive != view->ArchiveName) {
                if (!view->ArchiveName.empty()) galleryHost->CloseArchive(view->ArchiveName);
                view->ArchiveName = archive;
                if (!archive.empty()) galleryHost->OpenArchive(archive, false);
            }
        }
        idatacg_ = galleryHost->GrabImage(ArchivePart(name).empty() ? std::string_view(name) : ImagePart(name));
        if (imgviewobj_) {
            auto* image = imgviewobj_->GetComponent<platform::Image>();
            platform::RectTransform* rt = imgviewobj_->rectTransform();
            if (image && rt) {
                image->sprite = idatacg_ ? idatacg_->sprite : nullptr;
                image->SetNativeSize();
                // A picture stored at a multiple of its logical size is shrunk back: scalever 2
                // gives a scale of 0.5.
                const float scale = idatacg_ ? 1.0f / static_cast<float>(std::max(1, idatacg_->scalever)) : 1.0f;
                imgviewobj_->transform().SetLocalScale(platform::Vector3(scale, scale, 1.0f));
                // A logical height of 1440 starts the picture at y = (1440 - 1080) / 2 = 180, and
                // 1080 starts it at 0. The division is on integers, so 1081 also gives 0.
                const std::int32_t lh = idatacg_ ? idatacg_->logicalheight() : static_cast<std::int32_t>(kFrameHeight);
                rt->SetAnchoredPosition(platform::Vector2(0.0f, static_cast<float>((lh - 1080) / 2)));
            }
        }
        return;
    }
    // Leaves only when the viewer itself is in front, so a screen above it is not closed by
    // mistake.
    if (OnTop(imgviewgrp)) {
        if (UIFlow* f = Flow()) f->ReturnScreen(true);
    }
}

// Field 2 names the animation, field 3 is the variant it starts with (0 if empty or not a number),
// and the rest are queued. With variants 0, 1 and 2, the first shows at once, two clicks bring 1
// and 2, and the third click closes the viewer.
void UIGallery::ShowAnim(std::size_t index) {
    if (index >= defs_.size() || !animviewgrp) return;
    const Item& item = defs_[index];
    animqueue_.clear();
    for (std::size_t i = 4; i < item.fields.size(); ++i) {
        if (item.fields[i].empty()) continue;
        if (auto v = Variant(item.fields[i])) animqueue_.push_back(*v);
    }
    numholdingfingers = 0;
    if (auto* view = animviewgrp->GetComponent<ImageView>()) view->Gallery = this;
    // The viewer is opened before animShown_ is set, because Update ends the animation whenever
    // the flag is set and the viewer is not shown.
    SetOpen(*animviewgrp);
    // The story's prefetched assets go before the animation loads, not under it.
    galleryHost->ClearAssetCache();
    const std::int32_t start = item.fields.size() > 3 && !item.fields[3].empty() ? Variant(item.fields[3]).value_or(0) : 0;
    galleryHost->ShowAnimation(item.fields[2], start);
    // The animation shows on the scene behind the interface: the gallery gives way to it.
    animShown_ = true;
    // Only the alpha changes, which does not deactivate the object; EndAnim sets it back to 1.
    if (uicg_) uicg_->alpha = 0.0f;
    PadMap::CapturePressedButtons();
}

void UIGallery::ViewNextAnim() {
    if (!animqueue_.empty()) {
        const std::int32_t v = animqueue_.front();
        animqueue_.pop_front();
        galleryHost->SetAnimationVariant(v);
        return;
    }
    if (OnTop(animviewgrp)) {
        // Ends the animation before the screen closes; the later calls from Update or OnDisable
        // then find the flag cleared and do nothing.
        EndAnim();
        if (UIFlow* f = Flow()) f->ReturnScreen(true);
    }
}

// Called from the last click, from Update and from OnDisable; the flag makes sure the host hides
// each animation once.
void UIGallery::EndAnim() {
    if (!animShown_) return;
    animShown_ = false;
    galleryHost->HideAnimation();
    if (uicg_) uicg_->alpha = 1.0f;
}

// numholdingfingers is the number of coming clicks to swallow. A drag or a pinch sets it, so the
// click that follows lifting a finger lowers the count and does not turn to the next picture.
void UIGallery::ViewClick() {
    if (!viewerShown()) return;
    if (numholdingfingers <= 0) {
        Sfx("chg2");
        if (ImageViewShown()) ViewNextImg(true);
        else ViewNextAnim();
    } else {
        --numholdingfingers;
    }
}

// Takes the larger value and does not add: a drag reports many times but costs one click, and a
// drag during a pinch leaves the pinch's 2 in place.
void UIGallery::OnHold(std::int32_t n) { numholdingfingers = std::max(n, numholdingfingers); }

void UIGallery::OnDragImage(platform::Vector2 delta) {
    // PanImage subtracts its argument, so the negation makes the picture follow the pointer: a
    // delta of 10 raises y by 10.
    PanImage(-delta.y);
    OnHold(1);
}

// A positive dy lowers the picture's y. The range is 0 to the height beyond the frame: 1500 shown
// in a frame of 1080 gives 0 to 420. A picture that fits the frame does not pan.
void UIGallery::PanImage(float dy) {
    if (dy == 0.0f || !ImageViewShown() || !idatacg_ || !imgviewobj_) return;
    platform::RectTransform* rt = imgviewobj_->rectTransform();
    if (!rt) return;
    const float shown = imgviewobj_->transform().localScale().y * rt->sizeDelta().y;
    if (shown <= kFrameHeight) return;
    const platform::Vector2 at = rt->anchoredPosition();
    rt->SetAnchoredPosition(platform::Vector2(at.x, std::clamp(at.y - dy, 0.0f, std::max(shown - kFrameHeight, 0.0f))));
}

// Field 2 is the label to start from. On success replayStarted_ blocks slot clicks and input until
// OnEnable finds the gallery in front again; on failure the gallery stays usable.
void UIGallery::StartReplay(std::size_t index) {
    if (index >= defs_.size()) return;
    // The engine looks the label up first: a missing one starts nothing.
    if (galleryHost->StartReplay(defs_[index].fields[2])) replayStarted_ = true;
}

// --- every frame ---

void UIGallery::Update() {
    if (!initdone) return;
    // The SD viewer closed another way (the back action): its animation goes with it.
    if (animShown_ && !AnimViewShown()) EndAnim();
    if (replayStarted_) return;
    try {
        // An exception here costs this frame's input only; the gallery tries again on the next
        // frame.
        HandleInput();
    } catch (const std::exception& e) {
        log::Error(std::string("The gallery's input failed: ") + e.what());
    }
}

// An open viewer takes all the input, and the gallery's own category button is read only when no
// viewer is shown.
void UIGallery::HandleInput() {
    const platform::InputState* input = InputManager::input();
    if (viewerShown()) {
        // Only the viewer on top takes the input (a prompt above it takes its own).
        if (!OnTop(imgviewgrp) && !OnTop(animviewgrp)) return;
        if (PadMap::GetButtonByAction(PadMap::Action::Enter, true)) {
            ViewClick();
        } else if (PadMap::GetButton(PadMap::PadButton::Up, false)) {
            PanImage(40.0f);
        } else if (PadMap::GetButton(PadMap::PadButton::Down, false)) {
            PanImage(-40.0f);
        }
        if (!input) return;
        if (input->GetKeyDown("Return") || input->GetKeyDown("Keypad Enter") || input->GetKeyDown("Enter")) ViewClick();
        // Asked again because the click just handled may have closed the viewer.
        if (ImageViewShown()) {
            const float dt = gameObject().scene().clock().deltaTime();
            // Keys pan by time, 1000 units a second or about 16.7 in a frame of 1/60 s, whereas
            // the pad moves a fixed 40 for each frame in which its button is reported.
            if (input->GetKey("Up")) PanImage(1000.0f * dt);
            if (input->GetKey("Down")) PanImage(-1000.0f * dt);
        }
        return;
    }
    if (!OnTop(uicanvas_)) return;
    if (PadMap::GetButton(PadMap::PadButton::X, true)) {
        category = NextCategory(gallerymode, category, galleryHost->AllAges());
        FilterCategory();
        RefreshUI();
    }
}

// Gives up the images and queues but keeps category and defs_, so an opening without reset finds
// the same tab. The thumbnails come back only through RefreshUI.
void UIGallery::OnDisable() {
    EndAnim();
    ReleaseThumbnails();
    ReleaseCg();
    imgqueue_.clear();
    animqueue_.clear();
    // Back to the title: it shows its menu again with its music.
    UIFlow* f = Flow();
    if (f && f->titleMenu && f->top() == f->titleMenu) {
        if (auto* title = f->titleMenu->GetComponent<UITitle>(); title && title->Entered()) UITitle::ReturnToTitleMenu(true);
    }
}

void UIGallery::OnDestroy() {
    // The tab handlers capture this and must not outlive the gallery. The releases after it do
    // nothing if OnDisable has already run them.
    connections_.clear();
    ReleaseThumbnails();
    ReleaseCg();
}

// --- the picture view ---

platform::GameObject* ImageView::image() const {
    platform::GameObject& o = gameObject();
    // The viewer's first child is taken as the picture; without children there is nothing to show,
    // pan or zoom.
    return o.childCount() > 0 ? o.child(0) : nullptr;
}

// Scales by the ratio of finger distances: a pinch begun 200 apart at scale 0.5 gives 0.75 at 300.
// The limits are 1 and the scale at which the picture covers the area, in whichever order they
// fall: a 3840 by 2160 picture on 1920 by 1080 may go from 0.5 to 1, a 960 by 540 one from 1 to 2.
float ImageView::PinchScale(float distance, float startDist, float startScl, platform::Vector2 pictureSize,
                            platform::Vector2 areaSize) {
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values.
    if (!(startDist > 0.0f) || !(pictureSize.x > 0.0f) || !(pictureSize.y > 0.0f)) return startScl;
    const float s = distance / startDist * startScl;
    const float fit = std::max(areaSize.x / pictureSize.x, areaSize.y / pictureSize.y);
    return std::clamp(s, std::min(1.0f, fit), std::max(1.0f, fit));
}

// A picture lower than the frame is centred: height 800 in a frame of 1080 gives -140, the same
// offset ViewNextImg sets for it. A taller one keeps its y within the range PanImage allows.
float ImageView::ZoomedY(float h, float y) {
    if (h <= UIGallery::kFrameHeight) return -(UIGallery::kFrameHeight - h) / 2.0f;
    return std::clamp(y, 0.0f, h - UIGallery::kFrameHeight);
}

// Runs every frame with the fingers that are down. The first frame with two only records the
// starting scale and distance; later frames scale from that start, so rounding does not build up.
// Any other number of fingers ends the pinch.
void ImageView::Touches(const std::vector<platform::Vector2>& touches) {
    platform::GameObject* pic = image();
    if (touches.size() != 2 || !pic || !pic->rectTransform()) {
        zooming = false;
        return;
    }
    const float distance = (touches[0] - touches[1]).magnitude();
    if (!zooming || !(startDistance > 0.0f)) {
        // Two fingers at one point give no distance to scale by: the pinch starts once they part.
        zooming = true;
        startScale = pic->transform().localScale().y;
        startDistance = distance;
        // Two fingers will lift, so up to two clicks are swallowed.
        if (Gallery) Gallery->OnHold(2);
        return;
    }
    platform::RectTransform& rt = *pic->rectTransform();
    const float scale = PinchScale(distance, startDistance, startScale, rt.sizeDelta(), UIEnvironment::uiAreaSize);
    pic->transform().SetLocalScale(platform::Vector3(scale, scale, 1.0f));
    const float h = scale * rt.sizeDelta().y;
    rt.SetAnchoredPosition(platform::Vector2(rt.anchoredPosition().x, ZoomedY(h, rt.anchoredPosition().y)));
}

void ImageView::ViewClick() {
    if (Gallery) Gallery->ViewClick();
}

void ImageView::OnPointerClick(platform::PointerEventData&) { ViewClick(); }

void ImageView::OnDrag(platform::PointerEventData& e) {
    // Only the picture view pans; a drag over the SD viewer does nothing.
    if (!Gallery || !image()) return;
    // The drag in screen pixels, as UI units.
    const float screenH = UIEnvironment::screenSize.y;
    // With a UI area 1080 high on a screen of 2160 pixels the factor is 0.5, so a drag of 20
    // pixels moves 10 units. An unknown screen height leaves the delta unscaled.
    const float unit = screenH > 0.0f ? UIEnvironment::uiAreaSize.y / screenH : 1.0f;
    Gallery->OnDragImage(platform::Vector2(e.delta.x * unit, e.delta.y * unit));
}

void ImageView::OnEnable() {
    zooming = false;
    // Opens the archive of the first picture, which ShowImage has stored by now. ShowAnim stores
    // no name, so nothing is opened for an animation.
    if (!ArchiveName.empty() && UIGallery::host()) UIGallery::host()->OpenArchive(ArchiveName, false);
}

void ImageView::OnDisable() {
    zooming = false;
    if (!ArchiveName.empty()) UIGallery::host()->CloseArchive(ArchiveName);
    // Cleared so that a second disable does not close the archive twice, and the next opening
    // starts without an old name.
    ArchiveName.clear();
    // Drops the picture and the rest of the queue however the viewer was closed, also when
    // pictures were still waiting.
    if (Gallery) {
        Gallery->ReleaseCg();
        Gallery->imgqueue_.clear();
    }
}

void ImageView::Update() {
    const platform::InputState* input = InputManager::input();
    if (!input) return;
    std::vector<platform::Vector2> points;
    for (const platform::Touch& t : input->touches()) {
        // Fingers lifted this frame are left out, so lifting one of two ends the pinch at once.
        // Touches also gets an empty list, which resets zooming.
        if (!t.ended) points.push_back(t.position);
    }
    Touches(points);
}

}  // namespace bramble
