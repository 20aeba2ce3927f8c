/*
 * Runs the load and save screens, two components on one game object that share its row container,
 * pictures, tab buttons and new-slot button; `EnableSlotScreen` swaps which of them is enabled.
 * Enabling one builds the shared parts the first time, then `OnEnableLate` leads through `PageSet`
 * to `RefreshUI`, which asks the virtual `GetMetaInfo` for the rows and grows, fills or trims
 * `items` to match. A click passes `AllowAction` and ends in a coroutine that waits for the
 * confirmation before it calls the host. The list of saves is cached, so code that changes a save
 * must call `InvalidateSaves` before it refreshes. Each row can also slide its frame aside to
 * uncover a delete button.
 */
#include "menus/ui_saveload.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "platform/codecs/picture_codec.h"
#include "platform/input_state.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

UILoadSave::Host defaultHost;
// Not null at any time: `SetHost(nullptr)` puts `defaultHost` back, so the calls below use it
// without a check.
UILoadSave::Host* slotHost = &defaultHost;

// The definition of the screen's pictures, read once into "Background" and shared by both screens.
class SlotScreenDefinition : public platform::Component {
public:
    SlotScreenDefinition() = default;
    // A copied holder starts empty: the definition has a single owner, and the connection's
    // callback points at the original holder and screen.
    SlotScreenDefinition(const SlotScreenDefinition&) : platform::Component() {}
    std::unique_ptr<UIDefine> uid;
    platform::Connection languageChanged;
};

// Both ends count as quick slots; the slot right after the last one is an ordinary slot again.
bool IsQuickSlot(std::int32_t slot) {
    return slot >= SaveDataFile::kFirstQuickSlot && slot <= SaveDataFile::kLastQuickSlot;
}

// Places `rt` along its parent's top edge, `inset` below it and `height` tall, across the width.
void PlaceFromTop(platform::RectTransform& rt, float inset, float height) {
    // Both anchors lie on the parent's top edge, so a width delta of 0 means the parent's full
    // width. With the pivot on the row's own top edge and y growing upwards, an inset of 59
    // becomes y = -59.
    rt.SetAnchorMin(Vector2(0.0f, 1.0f));
    rt.SetAnchorMax(Vector2(1.0f, 1.0f));
    rt.SetPivot(Vector2(0.5f, 1.0f));
    rt.SetAnchoredPosition(Vector2(0.0f, -inset));
    rt.SetSizeDelta(Vector2(0.0f, height));
}

// Null stands both for a missing object and for one without the component, so callers have a
// single case to test.
template <class T>
T* ComponentAt(const GameObject& root, std::string_view path) {
    GameObject* o = root.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

// A null sprite leaves the present picture alone. `OnEnableLate` relies on this when it lays an
// optional language picture over the definition's.
void SetSprite(GameObject* o, const std::shared_ptr<platform::Sprite>& sprite) {
    if (!o || !sprite) return;
    if (auto* image = o->GetComponent<platform::Image>()) image->sprite = sprite;
}

// Both screens are visited because each has its own row template. Rows already cloned are not
// touched here; they are destroyed when their screen is disabled, and the next ones are cloned
// from the updated template.
void ApplyRowPictures(GameObject& screen, const SlotScreenDefinition& holder) {
    if (!holder.uid) return;
    const UIDefine& d = *holder.uid;
    for (UILoadSave* c : screen.GetComponents<UILoadSave>()) {
        GameObject* row = c->rowTemplate.get();
        if (!row) continue;
        SetSprite(row->Find("frame"), d.LabelSprite("slot"));
        SetSprite(row->Find("delete"), d.LabelSprite("delete"));
        SetSprite(row->Find("frame/thumb/empty"), d.LabelSprite("empty"));
    }
    SetSprite(screen.Find("SlotView/Viewport/DataSlots/NewSlot"), d.LabelSprite("newslot"));
}

// Reads the definition once and binds the buttons that both screens share; each click goes to the
// screen enabled at that moment.
SlotScreenDefinition& ReadScreenDefinition(GameObject& screen) {
    // The holder's presence marks the work as done, even if the reading failed. The second screen
    // to open therefore gets the same definition, and the buttons are not bound twice.
    if (auto* existing = screen.GetComponent<SlotScreenDefinition>()) return *existing;
    auto& holder = screen.AddComponent<SlotScreenDefinition>();
    GameObject* background = screen.Find("Background");
    if (!background || !background->rectTransform()) {
        log::Warning("The slot screen has no \"Background\"; it shows without its pictures");
        return holder;
    }
    holder.uid = std::make_unique<UIDefine>(*background->rectTransform(), [] {});
    // A failed read does not end the setup: `uid` stays set with whatever was read before the
    // error, and the binding below still runs for the buttons that exist.
    try {
        holder.uid->ReadDef(UILoadSave::kDefinition);
    } catch (const InvalidOperation&) {
        log::Warning("The game has no saveload.csv; the load and save screens show without their pictures");
    } catch (const std::exception& e) {
        log::Error(std::string("The slot screens' definition saveload.csv cannot be used (") + e.what() +
                   "); some of their pictures are missing");
    }
    // An object that is missing or has no button is skipped, so an incomplete definition costs
    // only that control. An empty `sound` leaves the button's sound unassigned.
    const auto bind = [&](std::string_view path, std::string_view sound, std::function<void()> action) {
        GameObject* o = screen.Find(path);
        if (!o || !o->GetComponent<platform::Button>()) return;
        UIDefine::AssignBtnAction(*o, std::move(action));
        if (!sound.empty()) UIDefine::AssignSfx(*o, std::string(sound));
    };
    // The actions outlive this call, so they hold the screen by pointer and look their component
    // up at the moment of the click. The Save tab, for example, acts only while `UILoad` is
    // enabled and does nothing on the save screen itself.
    GameObject* s = &screen;
    bind("Background/Save", "ok1", [s] {
        if (auto* load = s->GetComponent<UILoad>(); load && load->enabled()) load->OpenSaveMenu();
    });
    bind("Background/Load", "ok1", [s] {
        if (auto* save = s->GetComponent<UISave>(); save && save->enabled()) save->OpenLoadMenu();
    });
    // The back button's sound is the screen stack's own ("cancel").
    bind("Background/close", "", [s] {
        for (UILoadSave* c : s->GetComponents<UILoadSave>())
            if (c->isActiveAndEnabled()) {
                c->Close();
                return;
            }
    });
    bind("SlotView/Viewport/DataSlots/NewSlot", "ok1", [s] {
        if (auto* save = s->GetComponent<UISave>(); save && save->isActiveAndEnabled()) save->AddNewSlot();
    });
    // The rows' pictures go onto the template, so every row made from it has them; again after a
    // language change has reloaded the definition's pictures.
    ApplyRowPictures(screen, holder);
    // The connection is stored in the holder that its callback points to, so that it lasts beyond
    // this function.
    holder.languageChanged = UIEnvironment::LanguageChanged.Connect([s, h = &holder] { ApplyRowPictures(*s, *h); });
    return holder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SaveDataSlot

SaveDataSlot::SaveDataSlot(const SaveDataSlot& other)
    : platform::Component(other), horizontalDragDistance(other.horizontalDragDistance), allowDelete_(other.allowDelete_) {}

platform::RectTransform* SaveDataSlot::Frame() const {
    GameObject* frame = gameObject().Find("frame");
    return frame ? frame->rectTransform() : nullptr;
}

// The search starts at the row's parent, since the area wanted is the list around the row. A row
// without a parent has none.
ScrollArea* SaveDataSlot::Area() const {
    GameObject* parent = gameObject().parent();
    return parent ? parent->GetComponentInParent<ScrollArea>() : nullptr;
}

// The frame's sideways offset: 0 when it covers the delete button, negative down to `kOpen` when
// it has slid left. A row without a frame counts as closed.
float SaveDataSlot::x() const {
    const platform::RectTransform* f = Frame();
    return f ? f->anchoredPosition().x : 0.0f;
}

// Clamped to the range from `kOpen` to 0, so neither a drag nor a snap can push the frame past its
// two rest positions. The y position is kept.
void SaveDataSlot::SetX(float value) {
    if (platform::RectTransform* f = Frame()) {
        f->SetAnchoredPosition(Vector2(std::clamp(value, kOpen, 0.0f), f->anchoredPosition().y));
    }
}

// Forbidding also closes the frame, or a row that was slid open would go on showing its delete
// button. Allowing leaves the frame where it is.
void SaveDataSlot::AllowDelete(bool allow) {
    allowDelete_ = allow;
    if (!allow) {
        snap_.Cancel();
        StartSnap(0.0f);
    }
}

void SaveDataSlot::OnDrag(platform::PointerEventData& e) {
    // The list gets the drag first, before the check for deleting, so that a row that cannot slide
    // still scrolls the list.
    if (ScrollArea* area = Area()) area->OnDrag(e);
    if (!allowDelete_) return;
    // A snap still running would pull the frame against the pointer.
    snap_.Cancel();
    const platform::EventSystem* es = platform::EventSystem::current();
    // The pointer moves in screen pixels and the layout is 1080 units high: on a screen 2160
    // pixels high, 10 pixels move the frame by 5 units. Without an event system a pixel counts as
    // one unit.
    const float screenHeight = es ? es->screenSize().y : 1080.0f;
    if (screenHeight <= 0.0f) return;
    SetX(x() + e.delta.x * 1080.0f / screenHeight);
}

void SaveDataSlot::OnEndDrag(platform::PointerEventData& e) {
    if (ScrollArea* area = Area()) area->OnEndDrag(e);
    // A drag on a deletable row cancels its snap, so one still running here was started otherwise,
    // such as by `AllowDelete(false)` during the drag. It keeps its own target.
    if (snap_.running()) return;
    // Offsets are negative, so "less than halfway" means that the frame has been pulled more than
    // half open.
    StartSnap(x() < kHalfway ? kOpen : 0.0f);
}

void SaveDataSlot::OnSelect() { Selected.Invoke(); }

void SaveDataSlot::OnDisable() { snap_.Cancel(); }

void SaveDataSlot::StartSnap(float target) {
    // A row that is not active takes its end position at once instead of starting a task for the
    // slide.
    if (!isActiveAndEnabled()) {
        SetX(target);
        return;
    }
    snap_ = StartTask(Snap(target));
}

// Slides the frame with growing speed. At a steady frame time the distances covered after one, two
// and three frames stand as 1 : 3 : 6, because the speed is raised before it is applied.
platform::Task SaveDataSlot::Snap(float target) {
    float speed = 0.0f;
    // The exact comparison works because `next` is set to `target` itself once it would pass it.
    // The target must lie between `kOpen` and 0: `SetX` clamps anything else, and the loop would
    // not end.
    while (x() != target) {
        const float dt = scene().clock().deltaTime();
        const float toward = target < x() ? -1.0f : 1.0f;
        speed += kSnapAcceleration * dt * toward;
        float next = x() + speed * dt;
        // The frame stops on the target rather than swing past it.
        if ((toward < 0.0f && next < target) || (toward > 0.0f && next > target)) next = target;
        SetX(next);
        if (x() == target) break;
        co_await platform::NextFrame{};
    }
}

// ---------------------------------------------------------------------------------------------
// UILoadSave

void UILoadSave::SetHost(Host* h) { slotHost = h ? h : &defaultHost; }
UILoadSave::Host* UILoadSave::host() { return slotHost; }

std::string UILoadSave::FormatDate(const std::tm& local) {
    char buffer[32];
    // The text is 17 characters for a four-digit year and fits the buffer. `strftime` returns 0
    // when it does not fit, which would give an empty string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d  %H:%M", &local);
    return std::string(buffer, n);
}

std::string_view UILoadSave::SlotKind(std::int32_t slot) {
    if (slot == SaveDataFile::kAutosaveSlot) return "AUTO";
    if (IsQuickSlot(slot)) return "QUICK";
    return "";
}

// A flow set on the component takes precedence over the current one. The result can be null, which
// is why callers test it.
UIFlow* UILoadSave::Flow() const { return flow ? flow : UIFlow::current(); }

UIDefine* UILoadSave::definition() const {
    auto* holder = gameObject().GetComponent<SlotScreenDefinition>();
    return holder ? holder->uid.get() : nullptr;
}

// Both components store the same game object in `uicanvas`, so this tells whether the shared
// screen is on top, not which of the two is enabled.
bool UILoadSave::OnTop() const {
    const UIFlow* f = Flow();
    return f && uicanvas && f->top() == uicanvas;
}

const std::vector<SaveDataFile::SaveMetaInfoSimple>& UILoadSave::Saves() {
    // Filled on first use and kept until it is invalidated. A failed listing is stored as an empty
    // list, so the host is not asked again, nor the error logged again, on each call.
    if (!saves_) {
        try {
            saves_ = slotHost->EnumerateSaves();
        } catch (const std::exception& e) {
            log::Error(std::string("The save folder cannot be listed: ") + e.what());
            saves_.emplace();
        }
    }
    return *saves_;
}

void UILoadSave::FirstShowing() {
    initialised_ = true;
    InitUI();
    GameObject& screen = gameObject();
    ReadScreenDefinition(screen);
    // Each of these is null when the screen lacks the part, and the code below tests them before
    // use. `uicanvas` has to be set here for `OnTop` to be true.
    saveButton = ComponentAt<platform::Button>(screen, "Background/Save");
    loadButton = ComponentAt<platform::Button>(screen, "Background/Load");
    optionsButton = ComponentAt<platform::Button>(screen, "Background/Options");
    newSlotButton = ComponentAt<platform::Button>(screen, "SlotView/Viewport/DataSlots/NewSlot");
    saveArea = ComponentAt<ScrollArea>(screen, "SlotView/Viewport");
    uicanvas = &screen;
    items.clear();
}

void UILoadSave::OnEnable() {
    if (!initialised_) FirstShowing();
    // Virtual: the derived screens drop the cached list of saves first and then call the base
    // version, which builds the rows.
    OnEnableLate();
}

void UILoadSave::OnEnableLate() {
    UIFlow* f = Flow();
    // Saving needs a running game, so the Save tab is inert elsewhere. `UILoad::OpenPreviousMenu`
    // reads this same state to decide where to go.
    const bool inGame = f && f->mode == UIFlow::RunState::game;
    if (saveButton) saveButton->SetInteractable(inGame);
    const auto languageSprite = [](const LanguageSpecificSprite& s) -> std::shared_ptr<platform::Sprite> {
        // A picture that cannot be had becomes null, and `SetSprite` then keeps the one already
        // there.
        try {
            return s.LanguageSprite();
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    // The tab of the screen shown wears its lit face (the definition's "save_on" / "load_on").
    const bool saving = dynamic_cast<const UISave*>(this) != nullptr;
    if (const UIDefine* d = definition()) {
        if (saveButton) SetSprite(&saveButton->gameObject(), d->LabelSprite(saving ? "save_on" : "save"));
        if (loadButton) SetSprite(&loadButton->gameObject(), d->LabelSprite(saving ? "load" : "load_on"));
    }
    // Set after the definition's pictures, so a language-specific picture wins where there is one.
    if (saveButton) SetSprite(&saveButton->gameObject(), languageSprite(SaveSprite));
    if (loadButton) SetSprite(&loadButton->gameObject(), languageSprite(LoadSprite));
    // The two screens share this button. It starts hidden, and only `UISave::RefreshUI` shows it
    // again, once it knows where the rows end; on the load screen it stays hidden.
    if (newSlotButton) newSlotButton->gameObject().SetActive(false);
    const SlotIndex s = GetInitiallySelectedSlot();
    lastSelectedIndex = s.Slot;
    PageSet(s.Page);
}

void UILoadSave::OnDisable() {
    // The rows go with the screen that made them: their click actions hold its `this`, and the
    // other screen puts its own rows into the same container.
    for (SaveItem& item : items) {
        if (GameObject* row = item.grp.get()) {
            // Out of the list at once (the object itself goes at the end of the frame).
            row->SetActive(false);
            scene().Destroy(row);
        }
    }
    items.clear();
    shown_.clear();
    UIFlow* f = Flow();
    // The text window comes back only when the flow reports that no menu is open any more.
    if (f && !f->menuOpen()) slotHost->ShowTextWindow();
}

void UILoadSave::Update() {
    // While a confirmation or another screen lies on top, the list ignores the pad and the
    // keyboard.
    if (OnTop()) HandleInput();
}

void UILoadSave::HandleInput() {
    using B = PadMap::PadButton;
    if (PadMap::GetButton(B::LB, true)) PageAdvance(-1);
    if (PadMap::GetButton(B::RB, true)) PageAdvance(1);
    if (PadMap::GetButton(B::LT, true)) {
        OpenPreviousMenu();
        // The switch may have disabled this screen, so no further input of this frame is acted on
        // here.
        return;
    }
    if (PadMap::GetButton(B::RT, true)) {
        OpenNextMenu();
        return;
    }
    if (PadMap::GetButton(B::X, true)) EntryDelete();
    const platform::InputState* in = InputManager::input();
    if (!in) return;
    // Shift turns the paging keys into the triggers' function: alone they change the page, with
    // Shift they move to the neighbouring menu.
    const bool shift = in->GetKey("Left Shift") || in->GetKey("Right Shift");
    if (in->GetKeyDown("Page Up")) {
        if (shift) OpenPreviousMenu();
        else PageAdvance(-1);
    } else if (in->GetKeyDown("Page Down")) {
        if (shift) OpenNextMenu();
        else PageAdvance(1);
    }
}

void UILoadSave::PageSet(std::int32_t pageidx) {
    // Clamped: the rows always show the first page, so any other page number would make a click
    // act on a slot other than the one shown.
    page = std::clamp(pageidx, 0, std::max(0, NumPages() - 1));
    RefreshUI();
}

void UILoadSave::PageAdvance(std::int32_t step) {
    // At the first or last page the number stays the same, but `PageSet` still refreshes the rows.
    PageSet(std::clamp(page + step, 0, std::max(0, NumPages() - 1)));
}

void UILoadSave::PageClick(const GameObject& obj) {
    const std::string& name = obj.name();
    // The page number is the fifth character of the object's name: "page3" leads to page 3.
    // Shorter names, and names with something other than a digit there, are ignored.
    if (name.size() < 5) return;
    const char c = name[4];
    if (c >= '0' && c <= '9') PageSet(c - '0');
}

void UILoadSave::SelectSlot(GameObject& slot) {
    if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(&slot);
    for (platform::Component* c : slot.GetComponents<platform::Component>())
        if (auto* handler = dynamic_cast<platform::ISelectHandler*>(c)) handler->OnSelect();
}

void UILoadSave::Close() {
    if (UIFlow* f = Flow()) f->ReturnScreen(true);
}

void UILoadSave::EntryClick(std::int32_t subidx) {
    // `subidx` is both the row's place in `items` and the slot number passed on to the host.
    if (subidx < 0 || static_cast<std::size_t>(subidx) >= items.size()) return;
    const SaveItem& item = items[static_cast<std::size_t>(subidx)];
    // A row that may not act (reached by focus, past its dimmed look) does nothing.
    if (!AllowAction(item.present, subidx)) return;
    OnEntryClick(subidx, item.present);
}

UILoadSave::SlotIndex UILoadSave::LatestSaveItem() {
    const auto rows = GetMetaInfo();
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].present) continue;
        // The strict comparison keeps the earlier row on a tie: save times 5, 9, 9 give row 1.
        // With no save present the result is row 0.
        if (!best || rows[i].savetime > rows[*best].savetime) best = i;
    }
    return {0, best ? static_cast<std::int32_t>(*best) : 0};
}

UILoadSave::SlotIndex UILoadSave::FirstFreeSlot() {
    const auto rows = GetMetaInfo();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].present) return {0, static_cast<std::int32_t>(i)};
    // With every row taken, the answer is the first row of the last page.
    return {std::max(0, NumPages() - 1), 0};
}

UILoadSave::SaveItem UILoadSave::CreateSaveItem(std::int32_t index) {
    SaveItem item;
    GameObject* templ = rowTemplate.get();
    GameObject* container = gameObject().Find("SlotView/Viewport/DataSlots");
    // Without a template or container the item is returned with all its parts null. `RefreshUI`
    // tests each part, so such an item still holds its place in `items`.
    if (!templ || !container) return item;
    GameObject& row = scene().Clone(*templ, container);
    row.SetName("slot" + std::to_string(index));
    row.SetActive(true);
    // Above the new-slot button, which stays the last child.
    if (newSlotButton) row.SetSiblingIndex(newSlotButton->gameObject().siblingIndex());
    row.transform().SetLocalScale(platform::Vector3(1.0f, 1.0f, 1.0f));
    // The position comes from the index alone: row 0 lies at the top and row 3 three steps below
    // it.
    if (platform::RectTransform* rt = row.rectTransform())
        PlaceFromTop(*rt, static_cast<float>(index) * kRowStep, kRowHeight);
    item.grp = &row;
    item.slot = row.GetComponent<SaveDataSlot>();
    item.thumb = ComponentAt<platform::Image>(row, "frame/thumb");
    item.date = ComponentAt<platform::Text>(row, "frame/date");
    item.text = ComponentAt<platform::Text>(row, "frame/text");
    item.kind = ComponentAt<platform::Text>(row, "frame/kind");
    item.emptyObj = row.Find("frame/thumb/empty");
    item.delbtn = row.Find("delete");
    item.canvasgrp = row.GetComponent<platform::CanvasGroup>();
    if (GameObject* frame = row.Find("frame")) {
        // The index is fixed for the row's lifetime. This holds because `RefreshUI` adds and
        // removes rows only at the end, so a row never changes its number.
        UIDefine::AssignBtnAction(*frame, [this, index] { EntryClick(index); });
        UIDefine::AssignSfx(*frame, std::string("ok2"));
    }
    if (item.delbtn) {
        UIDefine::AssignBtnAction(*item.delbtn, [this, index] { EntryDelete(index); });
        UIDefine::AssignSfx(*item.delbtn, std::string("ok1"));
    }
    return item;
}

void UILoadSave::RefreshUI() {
    // Taken first, because `EntryClear` and `ListHeight` read `shown_`. Existing rows are reused
    // and filled anew, so anything set for one state has to be set back for the other.
    shown_ = GetMetaInfo();
    GameObject* container = gameObject().Find("SlotView/Viewport/DataSlots");
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (i >= items.size()) items.push_back(CreateSaveItem(index));
        const SaveDataFile::SaveMetaInfoSimple& row = shown_[i];
        if (row.present) {
            EntrySetContent(row, row.comment, index, ItemType::Normal);
        } else {
            EntryClear(index);
        }
        SaveItem& item = items[i];
        if (item.kind) item.kind->SetText(std::string(SlotKind(index)));
        // Asked after the row is filled, because `EntrySetContent` and `EntryClear` are what bring
        // `item.present` up to date.
        const bool allowed = AllowAction(item.present, index);
        if (item.canvasgrp) {
            item.canvasgrp->blocksRaycasts = allowed;
            item.canvasgrp->interactable = allowed;
            item.canvasgrp->alpha = allowed ? 1.0f : 0.5f;
        }
        if (item.delbtn) item.delbtn->SetActive(allowed);
    }
    // After a delete that shortens the list from 5 rows to 4, the first four have been refilled
    // above and only the last object is removed.
    while (items.size() > shown_.size()) {
        if (GameObject* row = items.back().grp.get()) {
            row->SetActive(false);
            scene().Destroy(row);
        }
        items.pop_back();
    }
    if (container && container->rectTransform()) {
        platform::RectTransform& rt = *container->rectTransform();
        rt.SetSizeDelta(Vector2(0.0f, ListHeight()));
    }
    // Comes after the container has its new height, so that the area works with the current size.
    if (saveArea) saveArea->UpdateAreaSize();
}

std::string UILoadSave::GetItemText(std::string_view comment) const {
    return UIAdv::PrepTextTags(UtilText::SplitLangStr(comment));
}

std::shared_ptr<platform::Sprite> UILoadSave::GetSpriteFromSaveFile(const std::vector<std::uint8_t>& bytes) {
    // The 8 by 8 size is provisional; `Reinitialize` sets the real one once the picture is
    // decoded.
    auto texture = std::make_shared<platform::Texture>(8, 8, platform::TextureFormat::ARGB32, false);
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    std::string error;
    const bool decoded = platform::DecodePictureInto(
        std::span<const std::uint8_t>(bytes), platform::PixelLayout::Argb,
        [&](std::int32_t width, std::int32_t height) {
            w = width;
            h = height;
            // Four bytes per pixel, to match ARGB32: a picture of 320 by 180 takes 230400 bytes.
            // The factors are widened before multiplying so that the product is not computed in 32
            // bits.
            pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
            return pixels.data();
        },
        &error);
    if (!decoded) {
        log::Warning("A save's thumbnail does not decode: " + error);
        return nullptr;
    }
    texture->Reinitialize(w, h, platform::TextureFormat::ARGB32, false);
    texture->LoadRawTextureData(pixels, platform::RowOrder::BottomUp);
    texture->Apply(true);
    auto sprite = platform::Sprite::Whole(std::move(texture));
    sprite->pivot = Vector2(0.0f, 0.0f);
    return sprite;
}

std::shared_ptr<platform::Sprite> UILoadSave::GetSprite(const SaveDataFile::SaveMetaInfoSimple& info) const {
    // A save without a picture is a normal case and gives null without the warning that a broken
    // one causes.
    if (!info.picpng || info.picpng->empty()) return nullptr;
    return GetSpriteFromSaveFile(*info.picpng);
}

void UILoadSave::EntrySetContent(const SaveDataFile::SaveMetaInfoSimple& info, std::string_view comment,
                                 std::int32_t subidx, ItemType itemType) {
    (void)comment;  // the episode number is not shown
    // `at` throws for an index without an item, so the row has to be in `items` before it is
    // filled.
    SaveItem& item = items.at(static_cast<std::size_t>(subidx));
    // An earlier fill without a picture may have hidden the thumbnail, so it is shown again before
    // this one decides.
    if (item.thumb) item.thumb->gameObject().SetActive(true);
    if (item.date) item.date->gameObject().SetActive(true);
    if (item.text) item.text->gameObject().SetActive(true);
    // Row 0 can never be slid open; every other row that holds a save can.
    if (item.slot) item.slot->AllowDelete(subidx != 0);
    if (item.emptyObj) item.emptyObj->SetActive(false);
    if (item.date) item.date->SetText(FormatDate(info.localtime));
    if (item.text) item.text->SetText(GetItemText(info.comment2));
    if (item.thumb) {
        // The row's earlier picture (and its texture) goes as the new one takes its place.
        item.thumb->sprite.reset();
        std::shared_ptr<platform::Sprite> sprite = itemType == ItemType::Normal ? GetSprite(info) : nullptr;
        if (sprite) {
            // White shows the picture in its own colours; `EntryClear` may have left the empty
            // row's grey here.
            item.thumb->color = platform::Color(1.0f, 1.0f, 1.0f, 1.0f);
            item.thumb->sprite = sprite;
            item.thumb->preserveAspect = false;
            if (NativeSizeThumbnails()) item.thumb->SetNativeSize();
        } else {
            item.thumb->gameObject().SetActive(false);
        }
    }
    item.info = info;
    item.present = true;
}

void UILoadSave::EntryClear(std::int32_t subidx) {
    SaveItem& item = items.at(static_cast<std::size_t>(subidx));
    if (item.slot) item.slot->AllowDelete(false);
    if (item.thumb) {
        // The "empty" picture is a child of the thumbnail, so the thumbnail must be active for it
        // to be seen.
        item.thumb->gameObject().SetActive(true);
        item.thumb->sprite.reset();
        item.thumb->color = platform::Color(kEmptyGrey, kEmptyGrey, kEmptyGrey, 1.0f);
    }
    // Reads `shown_`, which must already hold the new list; an index beyond it counts as not
    // damaged.
    const bool damaged = static_cast<std::size_t>(subidx) < shown_.size() && shown_[static_cast<std::size_t>(subidx)].damaged;
    if (item.date) item.date->SetText(kEmptyDate);
    // A file that is there but cannot be read says so (saving over it asks first).
    if (item.text) item.text->SetText(damaged ? "This save is damaged" : kEmptyText);
    if (item.emptyObj) item.emptyObj->SetActive(true);
    item.info.reset();
    item.present = false;
}

void UILoadSave::DoDeleteFile(std::int32_t selectedIdx) {
    // Only the file and the cached list change here. The rows on screen stay as they are until the
    // caller refreshes.
    slotHost->DeleteSlot(selectedIdx);
    InvalidateSaves();
}

void UILoadSave::DeleteRow(std::int32_t selectedIdx, std::function<void()> done) {
    if (selectedIdx < 0 || static_cast<std::size_t>(selectedIdx) >= items.size()) return;
    const SaveItem& item = items[static_cast<std::size_t>(selectedIdx)];
    // The same test as for a click: on the save screen the autosave and quick-save rows are
    // refused, on the load screen the empty rows.
    if (!AllowAction(item.present, selectedIdx)) return;
    // The action owns its copy of `done`, since the confirmation may run it after this method has
    // returned. Its refresh can remove rows, so `item` must not be used once it has run.
    const auto remove = [this, selectedIdx, done = std::move(done)] {
        DoDeleteFile(selectedIdx);
        if (!isActiveAndEnabled()) return;  // closed while it asked: the next opening lists it
        RefreshUI();
        if (done) done();
    };
    // The uncovered button deletes at once; reached by focus while its frame covers it, it asks.
    if (item.slot && item.slot->open()) {
        remove();
        return;
    }
    if (UIFlow* f = Flow()) f->Confirm(Prompt::dialog_delete, remove);
}

void UILoadSave::EntryDelete(std::int32_t selectedIdx) { DeleteRow(selectedIdx, nullptr); }

// ---------------------------------------------------------------------------------------------
// UILoad

float UILoad::ListHeight() const { return static_cast<float>(shown_.size()) * kRowStep; }

void UILoad::OnEnableLate() {
    // Has to come before the base version, which builds the rows from `Saves()`; otherwise saves
    // made since the last opening would not appear.
    InvalidateSaves();
    UILoadSave::OnEnableLate();
}

std::vector<SaveDataFile::SaveMetaInfoSimple> UILoad::GetMetaInfo() { return Saves(); }

bool UILoad::AllowAction(bool present, std::int32_t index) const {
    (void)index;
    return present;
}

void UILoad::OnEntryClick(std::int32_t selectedIdx, bool isPresent) {
    if (!isPresent) return;
    UIFlow* f = Flow();
    if (!f) return;
    // At the title there is no running game to lose, so the confirmation gets a different last
    // argument there than during play.
    const bool fromTitle = f->mode == UIFlow::RunState::title;
    f->OpenConfirm(Prompt::dialog_load, [this, selectedIdx] { return CrLoadFile(selectedIdx); }, fromTitle);
}

platform::Task UILoad::CrLoadFile(std::int32_t idx) {
    UIFlow* f = Flow();
    if (!f) co_return;
    co_await f->WaitForConfirm();
    // Only the answer 1 goes ahead; any other result leaves both the screen and the save alone.
    if (f->GetConfirmRetVal() != 1) co_return;
    // The save is read and checked before anything gives way: a load that cannot happen leaves
    // the reader on this screen (told why) rather than on an empty game screen. A load that goes
    // ahead opens the game screen, which closes this one.
    if (!slotHost->LoadSlot(idx)) {
        // The failed load may have been due to a file that has changed or gone, so the rows are
        // built from a fresh listing.
        InvalidateSaves();
        if (isActiveAndEnabled()) RefreshUI();
        co_return;
    }
    // The load may already have closed this screen. The check keeps this call from closing
    // whatever lies on top instead.
    if (OnTop()) f->ReturnScreen(false);
}

void UILoad::OpenPreviousMenu() {
    UIFlow* f = Flow();
    if (!f) return;
    // The neighbouring menus run from voice bookmarks through save and load to quick load. When
    // the Save tab is inert, the step back passes over the save screen.
    if (saveButton && saveButton->IsInteractable()) f->OpenSaveMenu(true);
    else f->OpenVoiceBookmarks(true);
}

void UILoad::OpenNextMenu() {
    if (UIFlow* f = Flow()) f->OpenQLoadMenu(true);
}

void UILoad::EntryDelete(std::int32_t selectedIdx) { DeleteRow(selectedIdx, nullptr); }

void UILoad::OpenSaveMenu() {
    if (enabled()) EnableSlotScreen(gameObject(), true);
}

// ---------------------------------------------------------------------------------------------
// UISave

float UISave::ListHeight() const { return static_cast<float>(shown_.size()) * kRowStep + kRowStep; }

// The rows are numbered from 0, so the count listed is also the next free number. With quick slots
// 24 to 35, a count of 10 gives slot 10, while 24 or 30 gives 36.
std::int32_t UISave::NewSlotNumber(std::size_t listed) const {
    const auto n = static_cast<std::int32_t>(listed);
    // Quick saves rotate through 24 to 35: a slot of the reader's own never lands there.
    return IsQuickSlot(n) ? SaveDataFile::kLastQuickSlot + 1 : n;
}

bool UISave::ShouldAllowCreatingNewSave() {
    return NewSlotNumber(Saves().size()) < SaveDataFile::kListedSlots;
}

std::vector<SaveDataFile::SaveMetaInfoSimple> UISave::GetMetaInfo() {
    // A copy, so the empty row added below does not enter the cached list, whose size decides the
    // next slot number.
    std::vector<SaveDataFile::SaveMetaInfoSimple> rows = Saves();
    if (emptySlotAtEnd) {
        const std::int32_t added = NewSlotNumber(rows.size());
        // Grows the list up to and including the new slot. With 5 saves listed it becomes 6 rows;
        // with 24 it becomes 37, where rows 24 to 35 are empty quick slots and row 36 is the new
        // one.
        if (added < SaveDataFile::kListedSlots) rows.resize(static_cast<std::size_t>(added) + 1);
    }
    return rows;
}

bool UISave::AllowAction(bool present, std::int32_t index) const {
    (void)present;
    // Not the autosave, nor the quick saves (a save there would be rotated away by the next quick
    // save); every other row, empty or not.
    return index != SaveDataFile::kAutosaveSlot && !IsQuickSlot(index);
}

void UISave::OnEnableLate() {
    InvalidateSaves();
    // With nothing listed, the host is asked for an autosave and the list is read again. Otherwise
    // the first new row offered would be slot 0.
    if (Saves().empty()) {
        slotHost->Autosave();
        InvalidateSaves();
    }
    if (newSlotButton) newSlotButton->SetInteractable(ShouldAllowCreatingNewSave());
    UILoadSave::OnEnableLate();
}

void UISave::RefreshUI() {
    UILoadSave::RefreshUI();
    if (!newSlotButton) return;
    if (platform::RectTransform* rt = newSlotButton->gameObject().rectTransform()) {
        // The button follows the last row in the extra step that `ListHeight` adds for it, 59
        // units down and 202 high.
        const float inset = static_cast<float>(shown_.size()) * kRowStep + 59.0f;
        PlaceFromTop(*rt, inset, 202.0f);
    }
    // `CreateSaveItem` inserts new rows at this button's place among the children, so it has to
    // stay the last one.
    newSlotButton->gameObject().SetAsLastSibling();
    newSlotButton->gameObject().SetActive(true);
}

void UISave::OnEntryClick(std::int32_t selectedIdx, bool isPresent) {
    UIFlow* f = Flow();
    if (!f) return;
    // Any file in the slot is asked about, one that shows as empty (damaged, another game's) too.
    const bool overwrite = isPresent || slotHost->ExistSlot(selectedIdx);
    f->OpenConfirm(Prompt::dialog_rewrite, [this, selectedIdx] { return CrSaveFile(selectedIdx); }, !overwrite);
}

platform::Task UISave::CrSaveFile(std::int32_t idx) {
    UIFlow* f = Flow();
    if (!f) co_return;
    co_await f->WaitForConfirm();
    if (f->GetConfirmRetVal() != 1) co_return;
    const bool saved = slotHost->SaveSlot(idx);
    // Done even when saving failed, since the attempt may have changed what is on disk.
    InvalidateSaves();
    // `AddNewSlot` switched the button off; it comes back here if a further slot would still be
    // within the limit.
    if (newSlotButton) newSlotButton->SetInteractable(ShouldAllowCreatingNewSave());
    // Cleared before the refresh: the new save is now listed itself, and the flag would add
    // another empty row after it. After a failure the empty row stays for another try.
    if (saved) emptySlotAtEnd = false;
    if (isActiveAndEnabled()) RefreshUI();
}

void UISave::OpenPreviousMenu() {
    if (UIFlow* f = Flow()) f->OpenVoiceBookmarks(true);
}

void UISave::OpenNextMenu() {
    if (UIFlow* f = Flow()) f->OpenLoadMenu(true);
}

void UISave::EntryDelete(std::int32_t selectedIdx) {
    DeleteRow(selectedIdx, [this] {
        // A deletion can make room again in a list that had reached its limit.
        if (newSlotButton) newSlotButton->SetInteractable(ShouldAllowCreatingNewSave());
    });
}

void UISave::OpenLoadMenu() {
    if (enabled()) EnableSlotScreen(gameObject(), false);
}

void UISave::AddNewSlot() {
    // One empty row at a time: the button stays off until a save, a deletion or a new opening of
    // the screen decides again.
    if (newSlotButton) newSlotButton->SetInteractable(false);
    emptySlotAtEnd = true;
    RefreshUI();
    // Scrolls to the end of the list, after the refresh has made it long enough to include the new
    // row.
    if (saveArea) saveArea->ScrollTo(1.0f);
}

// ---------------------------------------------------------------------------------------------

void SlotListWheel::OnScroll(platform::PointerEventData& e) {
    auto* area = gameObject().GetComponent<ScrollArea>();
    if (!area || e.scrollDeltaY == 0.0f) return;
    // A notch up shows the rows above.
    area->ScrollToAbsolute(area->Offset() - e.scrollDeltaY * UILoadSave::kRowStep);
    e.Use();
}

void EnableSlotScreen(GameObject& screen, bool save) {
    UILoadSave* on = save ? static_cast<UILoadSave*>(screen.GetComponent<UISave>())
                          : static_cast<UILoadSave*>(screen.GetComponent<UILoad>());
    UILoadSave* off = save ? static_cast<UILoadSave*>(screen.GetComponent<UILoad>())
                           : static_cast<UILoadSave*>(screen.GetComponent<UISave>());
    // Off before on: the screen that closes removes its rows from the shared container before the
    // other fills it, and the two are not enabled together. A missing component is skipped.
    if (off) off->SetEnabled(false);
    if (on) on->SetEnabled(true);
}

}  // namespace bramble
