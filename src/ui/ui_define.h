#pragma once

// Screen definitions: the comma-separated files that name a screen's images and place its
// images, buttons, radio groups, sliders, groups and help rectangles in the 1920 x 1080 frame,
// with an anchor that says how each follows a screen of another shape. The shared sprite cache
// of every definition (UIDefContainer) is rebuilt when the language changes. Definition files
// are outside data: every file and archive they name is found only through the asset lookup
// lists (no absolute names, no ".." segments), numbers are read in the invariant format, and a
// bad value fails the read at that line (file and line in the log; widgets built so far stay).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/pointer_events.h"

namespace bramble {

class ImageData;

// What screen definitions need from the engine, set when the engine builds its environment.
// Every hook has a harmless default, so definitions work headless and in tests.
class UIEnvironment {
public:
    // Loads a picture by file name into `image` (image lookup); returns true on failure.
    using ImageLoader = std::function<bool(ImageData& image, std::string_view fileName)>;
    // Opens (eagerly) or closes an image archive by its name.
    using ArchiveHook = std::function<void(std::string_view archive)>;
    using HelpItemHook = std::function<void(platform::GameObject& rect, std::string_view name)>;

    static ImageLoader loadImage;        // default: the picture loader of the image data
    static ArchiveHook openArchive;      // default: nothing
    static ArchiveHook closeArchive;     // default: nothing
    static HelpItemHook addHelpItem;     // default: nothing
    static std::function<void()> gestureDispatched;  // the text window's swipe recogniser
    static std::function<std::int64_t()> frameCount;  // default: 0

    // The UI area (1920 x 1080 in scale mode 0) and the engine's events about it.
    static platform::Vector2 uiAreaSize;
    static platform::Event<platform::Vector2> UIAreaSizeChanged;
    static platform::Event<> CheckForCutoutPositions;
    // Raised after a language reload of the definitions (captions follow it).
    static platform::Event<> LanguageChanged;
    // The screen in pixels, its display cut-outs (pixels, y up) and the UI area's scale mode
    // (0 fixed 1920 x 1080, 1 fills the screen).
    static platform::Vector2 screenSize;
    static std::function<std::vector<platform::Rect>()> cutouts;
    static std::int32_t scaleMode;
    // Sets the size and raises UIAreaSizeChanged, then CheckForCutoutPositions.
    static void NotifyUIAreaSizeChange(platform::Vector2 size);

    static void ResetForTests();
};

class UIDefine {
public:
    enum class Anchor : std::int32_t {
        Left = 0, Right = 1, Center = 2, Stretch = 3, Crop = 4, LeftAvoidCutouts = 5, RightAvoidCutouts = 6
    };
    enum class Direction : std::int32_t { Horizontal = 0, Vertical = 1 };
    using ReinitDeleg = std::function<void()>;

    // One built widget.
    class UIElement {
    public:
        enum class elemtype : std::int32_t { not_ = 0, image = 1, button = 2, radio = 3, slider = 4 };

        UIElement(UIDefine& parentDef, platform::GameObject& object, elemtype kind, std::string label);
        virtual ~UIElement() = default;

        UIDefine* parent;
        platform::Handle<platform::GameObject> obj;
        elemtype type;
        std::string param1;  // the image label

        const std::string& Name() const;
        platform::RectTransform* Transform() const;
        virtual std::string ToString() const { return Name(); }

        // Button elements only: the action with the click guard.
        void AssignBtnAction(std::function<void()> action);
        void AssignSliderAction(std::function<void(float)> action);
        void AssignRadioAction(std::function<void(bool)> action);
        void AssignSfx(const std::optional<std::string>& sound);
        // Buttons: the pressed sprite as image and highlighted state, and back.
        void ShowPressedSprite();
        void ShowNormalSprite();
        // Re-assigns the sprites from the label (after a reload).
        void ReloadSprite();
    };

    // Plays no sound for the first select after a screen is shown, "sel1" for later ones.
    class SelectSoundPlayer : public platform::Component, public platform::ISelectHandler {
    public:
        static inline bool IgnoreNextSelect = true;
        void OnSelect() override;
    };

    // Focus sprites of an object built like a radio widget: "base" and its "check".
    class ConfNavFx : public platform::Component, public platform::ISelectHandler, public platform::IDeselectHandler {
    public:
        UIDefine* Uid = nullptr;
        std::string Prefix;
        void OnSelect() override;
        void OnDeselect() override;
    };

    UIDefine(platform::RectTransform& top, ReinitDeleg reinit = nullptr);
    ~UIDefine();
    UIDefine(const UIDefine&) = delete;
    UIDefine& operator=(const UIDefine&) = delete;

    // Reads and builds one definition file. "Definition not found" (InvalidOperation) when
    // neither the language's nor the plain file exists; a bad line fails with a FormatError
    // naming the file and line.
    void ReadDef(std::string_view file);
    // Builds the widgets of a definition's lines (what ReadDef does once it found the file);
    // `file` names it in errors.
    void ReadLines(std::string_view file, const std::vector<std::string>& lines);

    static platform::GameObject& InitObj(std::string_view name, float x, float y, float z, platform::RectTransform& parent);
    static void AssignBtnAction(platform::GameObject& object, std::function<void()> action);
    static void AssignSliderAction(platform::GameObject& object, std::function<void(float)> action);
    static void AssignRadioAction(platform::GameObject& object, std::function<void(bool)> action);
    static void AssignSfx(platform::GameObject& object, const std::optional<std::string>& name);
    static void SfxAction(std::string_view name);
    static void ResizeCroppedElement(platform::RectTransform& element, float aspect, float uiAreaWidth);
    // Moves the anchors and pivot as the anchor says, keeping the widget where it is in the frame.
    void SetAnchor(platform::RectTransform& rt, Anchor anchor);

    void ReloadSprites();
    void ReloadIfUnloaded();

    // The element of that name, or nullptr.
    UIElement* Find(std::string_view name) const;
    // The sprite of a label's state key ("ok", "ok_on"), or nullptr when the label is unknown.
    std::shared_ptr<platform::Sprite> LabelSprite(std::string_view key) const;
    bool HasLabel(std::string_view key) const { return imglabel.count(std::string(key)) != 0; }

    std::vector<platform::RectTransform*> topobj;
    std::map<std::string, std::string, std::less<>> imglabel;
    std::vector<std::string> loadedArchives;
    platform::GameObject* radiogrpobj = nullptr;
    std::optional<std::int64_t> ImageLoadTime;
    std::vector<std::unique_ptr<UIElement>> subobj;
    ReinitDeleg ReinitFunc;

    static inline bool AllowSfx = false;
    static void ResetForTests();

private:
    struct Line;
    void ReadLine(const Line& line);
    void DoFile(const Line& line);
    void DoImage(const Line& line, bool button);
    void DoRadio(const Line& line);
    void DoSlider(const Line& line);
    platform::RectTransform& CurrentParent(const Line& line) const;
    std::shared_ptr<ImageData> Entry(const Line& line, std::string_view key) const;
    void SetupImage(platform::GameObject& o, const std::string& file, bool keepScale);
    UIElement& AddElement(platform::GameObject& o, UIElement::elemtype type, std::string label);

    std::vector<platform::Connection> cropConnections_;
};

// The one cache of UI pictures, keyed by file name, shared by every definition.
class UIDefContainer {
public:
    static std::map<std::string, std::shared_ptr<ImageData>, std::less<>> spritefile;
    static std::vector<UIDefine*> uid;

    static void AddUI(UIDefine& definition);
    static void RemoveUI(UIDefine& definition);
    // The language reload: every definition's pictures are loaded again (its archives opened
    // around its reload), the widgets take the new pictures, and only then are the old ones
    // disposed.
    static void ReloadAll();

    // The cache entry for a file, created (and loaded unless "null") when missing. A hit-tested
    // file keeps an alpha mask of its picture, also across reloads.
    static std::shared_ptr<ImageData> GetOrLoad(const std::string& file, bool hitTest);
    static std::shared_ptr<const platform::AlphaMask> AlphaMaskOf(std::string_view file);
    static bool HitTested(std::string_view file) { return hittest_.count(std::string(file)) != 0; }

    static void ResetForTests();

private:
    static std::set<std::string, std::less<>> hittest_;
    static std::map<std::string, std::shared_ptr<const platform::AlphaMask>, std::less<>> masks_;
};

// Whether a name from outside data may be looked up: not empty, not absolute, no "..".
bool IsSafeAssetName(std::string_view name);

}  // namespace bramble

// The kit behaviours (captions, focus containment, cut-out avoidance) live beside the definitions.
#include "ui/ui_kit.h"
