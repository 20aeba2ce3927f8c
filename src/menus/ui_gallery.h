#pragma once

// The CG and replay galleries: one component on two screen objects. Both read a list file
// ("cglist.csv" or "replaylist.csv"), filter its items by a category bit mask and show at most
// nine thumbnail slots, unlocked by the pictures the reader has seen. A CG item opens its seen
// pictures one after another in a full-screen picture view with pinch zoom and vertical panning;
// an item with the SD bit plays a character animation and steps through its variants; a replay
// item starts its scene of the script "replay" as a run of its own that comes back here.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui/pointer_events.h"

namespace bramble {

class ImageData;
class UIDefine;
class UIFlow;

namespace platform {
class Button;
class CanvasGroup;
class Image;
class Toggle;
}  // namespace platform

class ImageView;

class UIGallery : public platform::Component {
public:
    enum class GalleryMode : std::int32_t { cg = 0, replay = 1 };

    // What the galleries ask of the engine. Every member has a harmless default.
    class Host {
    public:
        virtual ~Host() = default;
        // The all-ages build: adult items are left out.
        virtual bool AllAges() const { return false; }
        // The unlock library's state of an image name (every name with "UnlockGallery").
        virtual bool Seen(std::string_view /*name*/) const { return false; }
        // The lines of a list file of the kind `ext`, or none when it is missing.
        virtual std::optional<std::vector<std::string>> ReadList(std::string_view /*file*/) { return std::nullopt; }
        // A picture from the image cache with one reference taken for the caller, or null.
        virtual std::shared_ptr<ImageData> GrabImage(std::string_view /*name*/) { return nullptr; }
        // Opens an image archive (lazy or eager loading) or closes it; false when it cannot open.
        virtual bool OpenArchive(std::string_view /*name*/, bool /*loading*/) { return false; }
        virtual void CloseArchive(std::string_view /*name*/) {}
        // The system voice on system voice slot 0.
        virtual void PlaySysVoice(std::string_view /*name*/) {}
        // Starts the scene at "label:" of the script "replay" as a run of its own. False (and
        // nothing changed) when the script has no such line.
        virtual bool StartReplay(std::string_view /*label*/) { return false; }
        // The SD viewer: character layer 0 at (0, 0), scale 0.75, playing `name` from `variant`;
        // the next variant over 0.15 s; hidden again.
        virtual void ShowAnimation(std::string_view /*name*/, std::int32_t /*variant*/) {}
        virtual void SetAnimationVariant(std::int32_t /*variant*/) {}
        virtual void HideAnimation() {}
        virtual void ClearAssetCache() {}
        // A UI cross-fade of the whole interface.
        virtual void CrossFade(std::int32_t /*fadeTimeMs*/) {}
    };

    // One thumbnail slot.
    struct ImageItem {
        platform::GameObject* grp = nullptr;
        platform::Image* pic = nullptr;
        platform::GameObject* oframe = nullptr;
        platform::Button* btn = nullptr;
        bool unlock = false;
        float width = 0.0f;
    };

    // One kept line of a list file, split at every single blank.
    struct Item {
        std::vector<std::string> fields;
        std::int32_t mask = 0;  // as written (negative: an adult item)
    };

    static constexpr std::int32_t SDCategory = 3;
    static constexpr std::size_t kSlots = 9;
    // The reference frame's height, in UI units.
    static constexpr float kFrameHeight = 1080.0f;

    // The engine sets the host once it has built its parts (null on teardown).
    static void SetHost(Host* host);
    static Host* host();

    // Whether an item of mask `mask` is listed under `category` (adult items are dropped in the
    // all-ages build). Throws FormatError for a mask that is not an integer.
    static bool InCategory(GalleryMode mode, std::string_view mask, std::int32_t category, bool allAges);
    // The slot number of a slot object's name ("cg4" gives 4), or none.
    static std::optional<std::size_t> SlotIndex(std::string_view objectName);
    // The pad X step of the category.
    static std::int32_t NextCategory(GalleryMode mode, std::int32_t category, bool allAges);

    // The CG gallery: its list read once per run; `reset` goes back to the first tab.
    void ShowCgGallery(bool reset);
    // The replay gallery: its list read again, the first tab.
    void ShowReplayGallery();
    void CharTabClick(std::int32_t subidx);
    void EntryClick(platform::GameObject& obj);
    void ReturnToTitleScreen();
    void OnDragImage(platform::Vector2 delta);
    void OnHold(std::int32_t n);
    void ViewClick();
    void PanImage(float dy);

    void ReadItemList();
    void FilterCategory();
    void RefreshUI();
    void ShowImage(std::size_t index);
    void ViewNextImg(bool crossfade);
    void ShowAnim(std::size_t index);
    void ViewNextAnim();
    void StartReplay(std::size_t index);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    UIGallery();
    ~UIGallery() override;

    // The screen's definition file (its backdrop, back button and category toggles) and the
    // screen objects the scene gives (both viewers carry an ImageView).
    std::string definition;
    platform::GameObject* imgviewgrp = nullptr;
    platform::GameObject* animviewgrp = nullptr;

    GalleryMode gallerymode = GalleryMode::cg;
    std::int32_t category = 1;
    std::int32_t numholdingfingers = 0;
    bool initdone = false;

    const std::vector<Item>& defs() const { return defs_; }
    const std::array<ImageItem, kSlots>& items() const { return items_; }
    const std::deque<std::string>& imgqueue() const { return imgqueue_; }
    const std::shared_ptr<ImageData>& idatacg() const { return idatacg_; }
    platform::GameObject* imgviewobj() const { return imgviewobj_; }
    // The replay asked for has started: the gallery takes no more input.
    bool replayStarted() const { return replayStarted_; }
    bool viewerShown() const;

private:
    friend class ImageView;
    void InitUI();
    std::shared_ptr<ImageData> GetSprite(const std::string& name);
    void ReleaseThumbnails();
    void ReleaseCg();
    bool Unlocked(const Item& item) const;
    bool ImageViewShown() const;
    bool AnimViewShown() const;
    void SetOpen(platform::GameObject& viewer);
    void HandleInput();
    // The SD viewer's animation goes and the gallery shows again.
    void EndAnim();

    platform::GameObject* uicanvas_ = nullptr;
    platform::CanvasGroup* uicg_ = nullptr;
    platform::GameObject* slotgrp_ = nullptr;
    std::array<ImageItem, kSlots> items_{};
    std::array<platform::Toggle*, 4> categorybtn_{};
    std::vector<Item> defmain_;
    std::vector<Item> defs_;
    bool listRead_ = false;
    std::deque<std::string> imgqueue_;
    std::deque<std::int32_t> animqueue_;
    platform::GameObject* imgviewobj_ = nullptr;
    std::shared_ptr<ImageData> idatacg_;
    std::vector<std::shared_ptr<ImageData>> idatathumb_;
    bool replayStarted_ = false;
    bool animShown_ = false;
    std::vector<platform::Connection> connections_;
    std::unique_ptr<UIDefine> uid_;
};

// The gallery screens in the scene: under each gallery screen the definition's area "DefArea"
// and the slots "ImgArea/Viewport/ImgSlots/cg0".."cg8" (each with "img" and "oframe"); under the
// UI area the picture view "GalleryImageView" (its picture "image") and the SD viewer
// "GalleryAnimView", both closed. Gives the CG gallery's component and the replay gallery's.
std::pair<UIGallery*, UIGallery*> BuildGalleryScreens(platform::Scene& scene, platform::GameObject& cgScreen,
                                                      platform::GameObject& replayScreen, platform::GameObject& uiArea);

// The full-screen picture view: forwards its clicks and drags to the gallery, zooms with two
// fingers, keeps the picture's archive open while shown.
class ImageView : public platform::Component, public platform::IPointerClickHandler, public platform::IDragHandler {
public:
    UIGallery* Gallery = nullptr;
    std::string ArchiveName;  // empty: none
    bool zooming = false;
    float startScale = 1.0f;
    float startDistance = 0.0f;

    // The zoomed scale of a picture of `pictureSize` texture pixels over a UI area of `areaSize`
    // units: distance / start distance x start scale, bounded by 1 and the fit scale (whichever
    // is larger bounds it). A start distance of 0 keeps the start scale.
    static float PinchScale(float distance, float startDist, float startScl, platform::Vector2 pictureSize,
                            platform::Vector2 areaSize);
    // The picture's y for a shown height `h`: centred when it fits the frame, else `y` kept in
    // 0 .. h - 1080.
    static float ZoomedY(float h, float y);

    // One frame of touches (positions in screen pixels).
    void Touches(const std::vector<platform::Vector2>& touches);
    void ViewClick();

    void OnPointerClick(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    platform::GameObject* image() const;
};

}  // namespace bramble
