#pragma once

// The load and save screens: one screen object carrying both `UILoad` and `UISave` (one enabled at
// a time), each listing the save slots as a vertical scrolling list of rows 320 apart, each row
// with its date (local time), the text of the line it was saved at and its thumbnail. The load
// screen loads a row that holds a save (asking in game), the save screen saves into any row but
// the autosave and the quick saves (asking before it overwrites a file) and can add one empty
// slot at the end, up to slot 99. A row's frame slides aside (`SaveDataSlot`) to reveal its delete
// button, which deletes at once; the delete button reached another way (focus and Enter) asks
// first. The screens talk to the engine through `UILoadSave::Host`.
//
// Scene objects the screen finds on its object (built by the scene, pictures from the definition
// "saveload.csv" read into "Background" at the first showing):
//   "Background" with the buttons "Save", "Load", "Options" and "close";
//   "SlotView/Viewport" (the scroll area) > "DataSlots" (the rows) > "NewSlot" (the new-slot button);
//   the row template: "frame" (its plate and button) with "thumb" (> "empty"), "date", "text" and
//   "kind", and the button "delete" beside it.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/ui/pointer_events.h"
#include "state/save_data_file.h"
#include "ui/ui_kit.h"

namespace bramble {

class ScrollArea;
class UIDefine;
class UIFlow;

namespace platform {
class Button;
class CanvasGroup;
class Image;
class RectTransform;
class Sprite;
class Text;
}  // namespace platform

// One row's slide-to-delete: the child "frame" moves left by up to 316 (its anchored x), drags
// pass first to the enclosing scroll area, and on release it snaps open or shut.
class SaveDataSlot : public platform::Component,
                     public platform::IDragHandler,
                     public platform::IEndDragHandler,
                     public platform::ISelectHandler {
public:
    static constexpr float kOpen = -316.0f;
    static constexpr float kHalfway = -158.0f;
    static constexpr float kSnapAcceleration = 50000.0f;

    SaveDataSlot() = default;
    SaveDataSlot(const SaveDataSlot& other);

    platform::Event<> Selected;
    float horizontalDragDistance = 0.0f;

    bool allowDelete() const { return allowDelete_; }
    // Turning it off snaps the frame shut.
    void AllowDelete(bool allow);
    // The frame's slide offset (0 shut, -316 open) and whether it is snapping.
    float x() const;
    bool snapping() const { return snap_.running(); }
    // The delete button is uncovered (the frame at least half way open).
    bool open() const { return x() < kHalfway; }

    void OnDrag(platform::PointerEventData& e) override;
    void OnEndDrag(platform::PointerEventData& e) override;
    void OnSelect() override;
    void OnDisable() override;

private:
    platform::RectTransform* Frame() const;
    ScrollArea* Area() const;
    void SetX(float x);
    void StartSnap(float target);
    platform::Task Snap(float target);

    bool allowDelete_ = true;
    platform::TaskHandle snap_;
};

class UILoadSave : public platform::Component {
public:
    // What the screens ask of the engine. Every member has a harmless default.
    class Host {
    public:
        virtual ~Host() = default;
        // The slot files, indexed by slot number (SaveDataFile::EnumerateSaves).
        virtual std::vector<SaveDataFile::SaveMetaInfoSimple> EnumerateSaves() { return {}; }
        // Whether any file holds slot n (a damaged one or one of another game too).
        virtual bool ExistSlot(std::int32_t /*slot*/) { return false; }
        // Each returns whether it was done; a failure has been told to the reader.
        virtual bool LoadSlot(std::int32_t /*slot*/) { return false; }
        virtual bool SaveSlot(std::int32_t /*slot*/) { return false; }
        virtual void DeleteSlot(std::int32_t /*slot*/) {}
        virtual bool Autosave() { return false; }
        // The text window group shows again (obeying a forced hide, with its fade).
        virtual void ShowTextWindow() {}
    };

    struct SaveItem {
        std::optional<SaveDataFile::SaveMetaInfoSimple> info;
        platform::Handle<platform::GameObject> grp;
        SaveDataSlot* slot = nullptr;
        platform::Image* thumb = nullptr;
        platform::Text* date = nullptr;
        platform::Text* text = nullptr;
        platform::Text* kind = nullptr;
        platform::GameObject* emptyObj = nullptr;
        platform::GameObject* delbtn = nullptr;
        platform::CanvasGroup* canvasgrp = nullptr;
        bool present = false;
    };
    struct SlotIndex {
        std::int32_t Page = 0;
        std::int32_t Slot = 0;
        bool operator==(const SlotIndex&) const = default;
    };
    enum class ItemType : std::int32_t { Normal = 0, Sidebar = 1 };

    static constexpr std::int32_t MaxSaves = SaveDataFile::kMaxSaves;
    static constexpr float kRowStep = 320.0f;
    static constexpr float kRowHeight = 284.0f;
    static constexpr const char* kDefinition = "saveload.csv";
    // The texts of an empty row and the grey of its thumbnail.
    static constexpr const char* kEmptyDate = "---------- --:--";
    static constexpr const char* kEmptyText = "---";
    static constexpr float kEmptyGrey = 0.49f;

    static void SetHost(Host* host);
    static Host* host();
    // "yyyy-MM-dd  HH:mm" (two blanks between date and time).
    static std::string FormatDate(const std::tm& local);

    // Set by the scene.
    platform::Handle<platform::GameObject> rowTemplate;
    LanguageSpecificSprite SaveSprite, LoadSprite;
    UIFlow* flow = nullptr;

    platform::GameObject* uicanvas = nullptr;
    std::vector<SaveItem> items;
    std::int32_t page = 0;
    std::int32_t lastSelectedIndex = 0;
    platform::Button* saveButton = nullptr;
    platform::Button* loadButton = nullptr;
    platform::Button* optionsButton = nullptr;
    platform::Button* newSlotButton = nullptr;
    ScrollArea* saveArea = nullptr;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    virtual float ListHeight() const = 0;
    virtual std::int32_t NumPages() const { return 1; }
    virtual bool NativeSizeThumbnails() const { return false; }
    virtual void OnEnableLate();
    virtual std::string_view OpenVoice() const = 0;
    virtual void InitUI() {}
    virtual void OnEntryClick(std::int32_t selectedIdx, bool isPresent) = 0;
    virtual std::vector<SaveDataFile::SaveMetaInfoSimple> GetMetaInfo() = 0;
    virtual bool AllowAction(bool present, std::int32_t index) const = 0;
    virtual SlotIndex GetInitiallySelectedSlot() = 0;
    virtual void OpenPreviousMenu() = 0;
    virtual void OpenNextMenu() = 0;
    virtual void RefreshUI();
    virtual std::string GetItemText(std::string_view comment) const;
    // A new sprite over a new texture of the thumbnail's picture; null when there is none or it
    // does not decode.
    virtual std::shared_ptr<platform::Sprite> GetSprite(const SaveDataFile::SaveMetaInfoSimple& info) const;
    virtual void EntryClear(std::int32_t subidx);
    virtual void EntryDelete(std::int32_t selectedIdx);
    // The pad's delete: nothing on this system (the row's own button deletes).
    void EntryDelete() {}
    virtual void DoDeleteFile(std::int32_t selectedIdx);

    // Pages (one on this system; every page number is clamped into the pages there are).
    void PageSet(std::int32_t pageidx);
    void PageAdvance(std::int32_t step);
    void PageClick(const platform::GameObject& obj);
    void SelectSlot(platform::GameObject& slot);
    void Close();
    void EntryClick(std::int32_t subidx);
    SlotIndex LatestSaveItem();
    SlotIndex FirstFreeSlot();
    void EntrySetContent(const SaveDataFile::SaveMetaInfoSimple& info, std::string_view comment, std::int32_t subidx,
                         ItemType itemType);
    static std::shared_ptr<platform::Sprite> GetSpriteFromSaveFile(const std::vector<std::uint8_t>& bytes);

    // The screen's canvas is the top of the screen stack.
    bool OnTop() const;
    // The definition of the screen's pictures (shared by both screens on the object), or null.
    UIDefine* definition() const;
    // Whether slot n is an autosave or quick-save row and its label ("" for the reader's own).
    static std::string_view SlotKind(std::int32_t slot);

protected:
    UIFlow* Flow() const;
    // The delete button of a row that may act: at once when its frame is slid open (the button
    // uncovered), after dialog_delete when it was reached another way; then `done`.
    void DeleteRow(std::int32_t selectedIdx, std::function<void()> done);
    // The last listing's rows (GetMetaInfo as refreshed), for the click that follows.
    std::vector<SaveDataFile::SaveMetaInfoSimple> shown_;
    // The save folder's listing, read once per opening and again after a save or a delete.
    const std::vector<SaveDataFile::SaveMetaInfoSimple>& Saves();
    void InvalidateSaves() { saves_.reset(); }

private:
    void FirstShowing();
    SaveItem CreateSaveItem(std::int32_t index);
    void ApplyPictures(platform::GameObject& row) const;
    void HandleInput();

    std::optional<std::vector<SaveDataFile::SaveMetaInfoSimple>> saves_;
    bool initialised_ = false;
};

class UILoad final : public UILoadSave {
public:
    float ListHeight() const override;
    void OnEnableLate() override;
    std::string_view OpenVoice() const override { return "load"; }
    void OnEntryClick(std::int32_t selectedIdx, bool isPresent) override;
    std::vector<SaveDataFile::SaveMetaInfoSimple> GetMetaInfo() override;
    bool AllowAction(bool present, std::int32_t index) const override;
    SlotIndex GetInitiallySelectedSlot() override { return LatestSaveItem(); }
    void OpenPreviousMenu() override;
    void OpenNextMenu() override;
    void EntryDelete(std::int32_t selectedIdx) override;
    // The "Save" tab: the save screen takes this one's place on the object.
    void OpenSaveMenu();

private:
    platform::Task CrLoadFile(std::int32_t idx);
};

class UISave final : public UILoadSave {
public:
    float ListHeight() const override;
    void OnEnableLate() override;
    std::string_view OpenVoice() const override { return "save"; }
    void OnEntryClick(std::int32_t selectedIdx, bool isPresent) override;
    std::vector<SaveDataFile::SaveMetaInfoSimple> GetMetaInfo() override;
    bool AllowAction(bool present, std::int32_t index) const override;
    SlotIndex GetInitiallySelectedSlot() override { return FirstFreeSlot(); }
    void OpenPreviousMenu() override;
    void OpenNextMenu() override;
    void RefreshUI() override;
    void EntryDelete(std::int32_t selectedIdx) override;
    void OpenLoadMenu();
    void AddNewSlot();
    bool ShouldAllowCreatingNewSave();
    // The slot number an added row gets: the one after the highest, past the quick saves.
    std::int32_t NewSlotNumber(std::size_t listed) const;

    bool emptySlotAtEnd = false;

private:
    platform::Task CrSaveFile(std::int32_t idx);
};

// The mouse wheel over the list scrolls it a row a notch (on the scroll area's object).
class SlotListWheel : public platform::Component, public platform::IScrollHandler {
public:
    void OnScroll(platform::PointerEventData& e) override;
};

// Builds the screens on `screen` (left inactive): its parts, the row template, UILoad (enabled)
// and UISave.
void BuildSlotScreen(platform::Scene& scene, platform::GameObject& screen, UIFlow& flow);

// Enables the save (true) or the load screen on the shared object, the other one first disabled.
void EnableSlotScreen(platform::GameObject& screen, bool save);

}  // namespace bramble
