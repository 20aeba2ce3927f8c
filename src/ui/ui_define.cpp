/*
 * Builds screens from comma-separated definition lines and keeps their pictures current. ReadDef
 * picks the text, ReadLines cuts it into columns and ReadLine acts on the first column: "file"
 * lines fill imglabel and the picture cache shared through UIDefContainer, and later widget lines
 * look those labels up, so a label must come before its use. Each image, button, radio and slider
 * is kept in subobj with its label, which lets ReloadAll refill the cache and put new sprites on
 * the existing objects. Loading, archives and frame counts go through UIEnvironment hooks, which
 * may be unset.
 */
#include "ui/ui_define.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "media/assets/util_text.h"
#include "media/image/image_data.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "ui/pad_map.h"
#include "ui/ui_flow.h"

namespace bramble {

using platform::GameObject;
using platform::Image;
using platform::RectTransform;
using platform::Vector2;

// ---- UIEnvironment ----

UIEnvironment::ImageLoader UIEnvironment::loadImage;
UIEnvironment::ArchiveHook UIEnvironment::openArchive;
UIEnvironment::ArchiveHook UIEnvironment::closeArchive;
UIEnvironment::HelpItemHook UIEnvironment::addHelpItem;
std::function<void()> UIEnvironment::gestureDispatched;
std::function<std::int64_t()> UIEnvironment::frameCount;
Vector2 UIEnvironment::uiAreaSize{1920.0f, 1080.0f};
platform::Event<Vector2> UIEnvironment::UIAreaSizeChanged;
platform::Event<> UIEnvironment::CheckForCutoutPositions;
platform::Event<> UIEnvironment::LanguageChanged;
Vector2 UIEnvironment::screenSize{1920.0f, 1080.0f};
std::function<std::vector<platform::Rect>()> UIEnvironment::cutouts;
std::int32_t UIEnvironment::scaleMode = 1;

// The size is stored before the events fire, so a handler that reads uiAreaSize sees the new
// value. Cutout listeners are called after the size listeners.
void UIEnvironment::NotifyUIAreaSizeChange(Vector2 size) {
    uiAreaSize = size;
    UIAreaSizeChanged.InvokeGuarded(size);
    CheckForCutoutPositions.InvokeGuarded();
}

// Covers each static defined above; a new one has to be added here too, or its value carries over
// from one test to the next.
void UIEnvironment::ResetForTests() {
    loadImage = nullptr;
    openArchive = nullptr;
    closeArchive = nullptr;
    addHelpItem = nullptr;
    gestureDispatched = nullptr;
    frameCount = nullptr;
    uiAreaSize = Vector2(1920.0f, 1080.0f);
    UIAreaSizeChanged = {};
    CheckForCutoutPositions = {};
    LanguageChanged = {};
    screenSize = Vector2(1920.0f, 1080.0f);
    cutouts = nullptr;
    scaleMode = 1;
}

namespace {

std::int64_t FrameNow() { return UIEnvironment::frameCount ? UIEnvironment::frameCount() : 0; }

// One single picture file (from the open archives or the picture lookup lists). A missing one
// leaves the entry without a picture rather than the full-screen gray placeholder, which as a
// button would cover the screen and take every press.
bool LoadPicture(ImageData& image, std::string_view file) {
    // True means the load failed, and the hook must answer the same way: GetOrLoad logs its
    // warning on true.
    if (UIEnvironment::loadImage) return UIEnvironment::loadImage(image, file);
    (void)image.ImageFromFile2(file, nullptr);
    return image.tx == nullptr;
}

// DoFile pairs these by index with its file list, so the order is normal, highlighted, pressed,
// disabled.
constexpr const char* kSuffix[4] = {"", "_on", "_prs", "_dis"};
constexpr const char* kLangDir[4] = {"en", "jp", "cn", "tc"};

// The position of the name becomes the enum value, so a name table must keep the order of its
// enum: "Crop" is entry 4 of kAnchorNames and gives static_cast<Anchor>(4). The match is exact,
// including case, and an empty column throws like an unknown name.
template <class E, std::size_t N>
E ParseEnum(std::string_view text, const char* const (&names)[N], const char* what) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i]) return static_cast<E>(i);
    }
    throw FormatError("unknown " + std::string(what) + " \"" + std::string(text) + "\"");
}

constexpr const char* kAnchorNames[7] = {"Left", "Right", "Center", "Stretch", "Crop", "LeftAvoidCutouts",
                                         "RightAvoidCutouts"};
constexpr const char* kDirectionNames[2] = {"Horizontal", "Vertical"};

// Compares the squared distance, so points up to about 0.00001 apart count as equal: a difference
// of 0.000001 squares to 1e-12 and passes, while 0.001 squares to 1e-6 and does not.
bool NearlySame(Vector2 a, Vector2 b) {
    const Vector2 d = a - b;
    return d.x * d.x + d.y * d.y < 1e-10f;
}

}  // namespace

// Accepts relative names only. An empty name, a leading slash or backslash, a colon in second
// place, an embedded null character or a segment that is exactly ".." is refused: "a/../b" fails,
// while "a..b/c" passes because no whole segment is "..".
bool IsSafeAssetName(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
    if (name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Both kinds of slash split the name. The bound includes size() so that a name ending in a
    // separator still gets its last, empty segment: "a/" reaches start 2, finds no further
    // separator and leaves the loop.
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string_view seg = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (seg == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// ---- UIDefContainer ----

std::map<std::string, std::shared_ptr<ImageData>, std::less<>> UIDefContainer::spritefile;
// Not owning: the UIDefine constructor adds the pointer and the destructor removes it.
std::vector<UIDefine*> UIDefContainer::uid;
// Filled when a picture is first loaded for hit testing. ReloadAll empties the other two maps but
// leaves this set, so the reload still knows which pictures need a mask.
std::set<std::string, std::less<>> UIDefContainer::hittest_;
std::map<std::string, std::shared_ptr<const platform::AlphaMask>, std::less<>> UIDefContainer::masks_;

void UIDefContainer::AddUI(UIDefine& definition) { uid.push_back(&definition); }

void UIDefContainer::RemoveUI(UIDefine& definition) { std::erase(uid, &definition); }

// The first request for a file decides how it is loaded; a later call gets the cached entry
// whatever its hitTest says. Failed and refused pictures are cached as well, so they are neither
// retried nor logged again until the cache is emptied.
std::shared_ptr<ImageData> UIDefContainer::GetOrLoad(const std::string& file, bool hitTest) {
    if (auto it = spritefile.find(file); it != spritefile.end()) return it->second;
    auto image = std::make_shared<ImageData>();
    // SetupImage reads this flag later to decide whether the widget is hit-tested by alpha.
    image->vmemonly = !hitTest;
    image->inCache = true;
    if (hitTest) hittest_.insert(file);
    // "null" is the name for no picture: it gets an entry without any load or warning, so a label
    // can be defined and still show nothing.
    if (file != "null") {
        if (!IsSafeAssetName(file)) {
            log::Error("UI picture \"" + file + "\" refused: names must stay inside the game data");
        } else if (LoadPicture(*image, file)) {
            log::Warning("UI picture \"" + file + "\" could not be loaded");
        }
        // Alpha hit tests read the picture's alpha after the texture may have dropped its pixels.
        if (hitTest && image->tx) {
            if (auto mask = platform::AlphaMask::FromTexture(*image->tx)) masks_[file] = std::move(mask);
        }
    }
    spritefile.emplace(file, image);
    return image;
}

std::shared_ptr<const platform::AlphaMask> UIDefContainer::AlphaMaskOf(std::string_view file) {
    auto it = masks_.find(file);
    return it == masks_.end() ? nullptr : it->second;
}

// Moving the maps out makes each GetOrLoad during the reload a cache miss, so files are read
// again, now for the current language. A file used by several definitions is still loaded once, by
// the first that needs it.
void UIDefContainer::ReloadAll() {
    // The old pictures stay alive until every widget shows its new one.
    auto old = std::move(spritefile);
    // A moved-from map is valid but its content is unspecified; clear() makes it empty for
    // certain.
    spritefile.clear();
    auto oldMasks = std::move(masks_);
    masks_.clear();
    // Walks a copy, because ReloadSprites runs ReinitFunc, and a definition created there adds
    // itself to uid, which could invalidate the iterators of this loop.
    for (UIDefine* d : std::vector<UIDefine*>(uid)) {
        // ReadLines closed these archives when it finished, so they are opened again just for this
        // definition's reload.
        for (const std::string& a : d->loadedArchives) {
            if (UIEnvironment::openArchive && IsSafeAssetName(a)) UIEnvironment::openArchive(a);
        }
        // A failure ends the reload of this one definition; its archives are still closed below
        // and the next definition goes on.
        try {
            d->ReloadSprites();
        } catch (const std::exception& e) {
            log::Error(std::string("Screen definition reload failed: ") + e.what());
        }
        for (const std::string& a : d->loadedArchives) {
            if (UIEnvironment::closeArchive && IsSafeAssetName(a)) UIEnvironment::closeArchive(a);
        }
    }
    // A hit-tested picture that failed to load again keeps its previous mask.
    for (auto& [file, mask] : oldMasks) masks_.emplace(file, mask);
    for (auto& [file, image] : old) {
        if (image) image->Dispose();
    }
    // Fired last, so listeners find the new sprites in place and the old pictures disposed.
    UIEnvironment::LanguageChanged.InvokeGuarded();
}

void UIDefContainer::ResetForTests() {
    spritefile.clear();
    uid.clear();
    hittest_.clear();
    masks_.clear();
}

// ---- UIDefine::UIElement ----

UIDefine::UIElement::UIElement(UIDefine& parentDef, GameObject& object, elemtype kind, std::string label)
    : parent(&parentDef), obj(object), type(kind), param1(std::move(label)) {}

// Returns a reference, so a destroyed object needs a string that outlives the call; the static
// empty one serves for that.
const std::string& UIDefine::UIElement::Name() const {
    static const std::string kGone;
    GameObject* o = obj.get();
    return o ? o->name() : kGone;
}

RectTransform* UIDefine::UIElement::Transform() const {
    GameObject* o = obj.get();
    return o ? o->rectTransform() : nullptr;
}

// An element of another kind, or one whose object is gone, ignores the call without an error; the
// slider and radio versions do the same.
void UIDefine::UIElement::AssignBtnAction(std::function<void()> action) {
    if (type != elemtype::button) return;
    if (GameObject* o = obj.get()) UIDefine::AssignBtnAction(*o, std::move(action));
}

void UIDefine::UIElement::AssignSliderAction(std::function<void(float)> action) {
    if (type != elemtype::slider) return;
    if (GameObject* o = obj.get()) UIDefine::AssignSliderAction(*o, std::move(action));
}

void UIDefine::UIElement::AssignRadioAction(std::function<void(bool)> action) {
    if (type != elemtype::radio) return;
    if (GameObject* o = obj.get()) UIDefine::AssignRadioAction(*o, std::move(action));
}

void UIDefine::UIElement::AssignSfx(const std::optional<std::string>& sound) {
    if (GameObject* o = obj.get()) UIDefine::AssignSfx(*o, sound);
}

namespace {

// The sprite-swap states of a widget from its label: "_on" for highlighted and selected, "_prs"
// pressed, "_dis" disabled; every state the normal sprite when the label has no "_on".
void ApplyStates(const UIDefine& d, platform::Selectable& s, const std::string& label) {
    const auto normal = d.LabelSprite(label);
    if (!d.HasLabel(label + "_on")) {
        s.spriteState = {normal, normal, normal, normal};
    } else {
        // The fallback to the normal sprite is for a missing label only. A label that exists but
        // whose picture has no sprite gives that state a null sprite.
        auto state = [&](const char* suffix) {
            return d.HasLabel(label + suffix) ? d.LabelSprite(label + suffix) : normal;
        };
        s.spriteState.highlightedSprite = state("_on");
        s.spriteState.selectedSprite = state("_on");
        s.spriteState.pressedSprite = state("_prs");
        s.spriteState.disabledSprite = state("_dis");
    }
    s.RefreshState();
}

void ShowSprite(Image& im, std::shared_ptr<platform::Sprite> sprite) {
    im.sprite = std::move(sprite);
    if (!im.sprite) return;
    // Equal anchors make the size delta the real size. With anchors apart it is a difference from
    // the anchored span, so writing the picture size there would undo the size that SetAnchor
    // worked out for a Stretch or Crop element.
    if (RectTransform* rt = im.gameObject().rectTransform(); rt && NearlySame(rt->anchorMin(), rt->anchorMax())) {
        rt->SetSizeDelta(Vector2(im.sprite->rect.width, im.sprite->rect.height));
    }
}

void ApplyHitTest(Image& im, const UIDefine& d, const std::string& label) {
    auto it = d.imglabel.find(label);
    if (it == d.imglabel.end()) return;
    // The set and the masks are keyed by file name, not by label, so two labels on one file share
    // the mask.
    if (UIDefContainer::HitTested(it->second)) {
        im.alphaHitTestMinimumThreshold = 0.01f;
        im.alphaMask = UIDefContainer::AlphaMaskOf(it->second);
    }
}

}  // namespace

void UIDefine::UIElement::ShowPressedSprite() {
    GameObject* o = obj.get();
    if (type != elemtype::button || !o) return;
    auto* b = o->GetComponent<platform::Button>();
    auto* im = o->GetComponent<Image>();
    if (!b || !im) return;
    // Without a "_prs" label the normal sprite stands in. The highlighted and selected states are
    // changed too, so the button keeps the pressed look while it has the focus; ShowNormalSprite
    // rebuilds all states from the label.
    const auto pressed = parent->HasLabel(param1 + "_prs") ? parent->LabelSprite(param1 + "_prs") : parent->LabelSprite(param1);
    im->sprite = pressed;
    b->spriteState.highlightedSprite = pressed;
    b->spriteState.selectedSprite = pressed;
    b->RefreshState();
}

void UIDefine::UIElement::ShowNormalSprite() {
    GameObject* o = obj.get();
    if (type != elemtype::button || !o) return;
    auto* b = o->GetComponent<platform::Button>();
    auto* im = o->GetComponent<Image>();
    if (!b || !im) return;
    im->sprite = parent->LabelSprite(param1);
    ApplyStates(*parent, *b, param1);
}

void UIDefine::UIElement::ReloadSprite() {
    GameObject* o = obj.get();
    if (!o) return;
    const UIDefine& d = *parent;
    // The exception also ends the ReloadSprites call that runs this, so later elements and
    // ReinitFunc are skipped for that definition.
    if (!d.HasLabel(param1)) throw std::out_of_range("The label \"" + param1 + "\" is not defined.");
    switch (type) {
        case elemtype::image:
            if (auto* im = o->GetComponent<Image>()) {
                ShowSprite(*im, d.LabelSprite(param1));
                ApplyHitTest(*im, d, param1);
            }
            break;
        case elemtype::button:
            if (auto* im = o->GetComponent<Image>()) {
                // Only the sprite changes here; the button keeps its size, whereas an image with
                // equal anchors takes the size of the new picture.
                im->sprite = d.LabelSprite(param1);
                ApplyHitTest(*im, d, param1);
            }
            if (auto* b = o->GetComponent<platform::Button>()) ApplyStates(d, *b, param1);
            break;
        case elemtype::radio: {
            GameObject* base = o->Find("base");
            GameObject* check = o->Find("base/check");
            if (base) {
                if (auto* im = base->GetComponent<Image>()) im->sprite = d.LabelSprite(param1);
            }
            if (check) {
                // Without a "_prs" label this sets a null sprite, which matches the blank mark
                // DoRadio builds in that case.
                if (auto* im = check->GetComponent<Image>()) im->sprite = d.LabelSprite(param1 + "_prs");
            }
            break;
        }
        case elemtype::slider: {
            auto* s = o->GetComponent<platform::Slider>();
            if (GameObject* h = o->Find("slidearea/sliderimg")) {
                if (auto* im = h->GetComponent<Image>()) im->sprite = d.LabelSprite(param1);
            }
            // Same condition as in DoSlider, which gives a slider without an "_on" label no sprite
            // swap at all.
            if (s && d.HasLabel(param1 + "_on")) ApplyStates(d, *s, param1);
            break;
        }
        case elemtype::not_:
            break;
    }
}

// ---- SelectSoundPlayer and ConfNavFx ----

void UIDefine::SelectSoundPlayer::OnSelect() {
    // One-shot: the flag silences a single selection and clears itself, so the next one sounds
    // again.
    if (IgnoreNextSelect) {
        IgnoreNextSelect = false;
        return;
    }
    if (UIFlow* flow = UIFlow::current()) flow->Sfx("sel1");
}

namespace {

// The mark's label is built from the base key. With Prefix "opt", selecting shows "opt_sel" and
// "opt_sel_prs", and deselecting goes back to "opt" and "opt_prs".
void SetRadioSprites(GameObject& o, const UIDefine* d, const std::string& baseKey) {
    if (!d) return;
    if (GameObject* base = o.Find("base")) {
        if (auto* im = base->GetComponent<Image>()) im->sprite = d->LabelSprite(baseKey);
    }
    if (GameObject* check = o.Find("base/check")) {
        if (auto* im = check->GetComponent<Image>()) im->sprite = d->LabelSprite(baseKey + "_prs");
    }
}

}  // namespace

void UIDefine::ConfNavFx::OnSelect() { SetRadioSprites(gameObject(), Uid, Prefix + "_sel"); }

void UIDefine::ConfNavFx::OnDeselect() { SetRadioSprites(gameObject(), Uid, Prefix); }

// ---- UIDefine ----

UIDefine::UIDefine(RectTransform& top, ReinitDeleg reinit) : ReinitFunc(std::move(reinit)) {
    // The front of topobj is the parent for new widgets; this root stays at the back while groups
    // are open.
    topobj.push_back(&top);
    UIDefContainer::AddUI(*this);
}

UIDefine::~UIDefine() { UIDefContainer::RemoveUI(*this); }

void UIDefine::ResetForTests() {
    AllowSfx = false;
    SelectSoundPlayer::IgnoreNextSelect = true;
}

// Definition coordinates start at the parent's top left with y downward, while the platform's y
// points up, hence the sign change: x 50, y 100 becomes the anchored position (50, -100). The size
// is left to the caller.
GameObject& UIDefine::InitObj(std::string_view name, float x, float y, float z, RectTransform& parent) {
    GameObject& o = parent.scene().CreateUIObject(std::string(name), &parent.gameObject());
    o.SetLayer(parent.gameObject().layer());  // drawn by the camera that draws its screen
    RectTransform& rt = *o.rectTransform();
    rt.SetAnchorMin(Vector2(0, 1));
    rt.SetAnchorMax(Vector2(0, 1));
    rt.SetPivot(Vector2(0, 1));
    rt.SetAnchoredPosition(Vector2(x, -y));
    // Comes after the anchored position, because it reads back the x and y which that call
    // produced and replaces only z.
    rt.SetLocalPosition(platform::Vector3(rt.localPosition().x, rt.localPosition().y, z));
    rt.SetLocalScale(platform::Vector3(1, 1, 1));
    return o;
}

namespace {

bool PadEnterIgnored() {
    try {
        return PadMap::ShouldIgnorePress(PadMap::Action::Enter);
    } catch (const std::out_of_range&) {
        return false;  // no pad state: nothing to ignore
    }
}

}  // namespace

// Adds a handler with each call and does not replace earlier ones. Without a button or with an
// empty action nothing is connected.
void UIDefine::AssignBtnAction(GameObject& object, std::function<void()> action) {
    auto* b = object.GetComponent<platform::Button>();
    if (!b || !action) return;
    b->onClick
        .Connect([action = std::move(action)] {
            if (PadEnterIgnored()) return;
            action();
            // Runs after the action, together with the steps below it. None of them touches the
            // button or its screen, which the action may have closed.
            PadMap::CapturePressedButtons();
            if (UIEnvironment::gestureDispatched) UIEnvironment::gestureDispatched();
            if (platform::EventSystem* es = platform::EventSystem::current()) es->MarkPressUsed();
        })
        .Release();
}

void UIDefine::AssignSliderAction(GameObject& object, std::function<void(float)> action) {
    if (auto* s = object.GetComponent<platform::Slider>(); s && action) s->onValueChanged.Connect(std::move(action)).Release();
}

void UIDefine::AssignRadioAction(GameObject& object, std::function<void(bool)> action) {
    if (auto* t = object.GetComponent<platform::Toggle>(); t && action) t->onValueChanged.Connect(std::move(action)).Release();
}

void UIDefine::SfxAction(std::string_view name) {
    // Checked when the sound is due, not when it is assigned, so widgets wired while sounds are
    // off do play once AllowSfx is set.
    if (!AllowSfx) return;
    if (UIFlow* flow = UIFlow::current()) flow->Sfx(name);
}

void UIDefine::AssignSfx(GameObject& object, const std::optional<std::string>& name) {
    if (!name) return;
    // Only the first component found, in the order button, toggle, slider, gets a sound.
    if (auto* b = object.GetComponent<platform::Button>()) {
        b->onClick.Connect([n = *name] { SfxAction(n); }).Release();
    } else if (auto* t = object.GetComponent<platform::Toggle>()) {
        t->onValueChanged.Connect([n = *name](bool) { SfxAction(n); }).Release();
    } else if (auto* s = object.GetComponent<platform::Slider>()) {
        // A slider plays "chg1" whatever name was passed, so the "ok1" given by DoSlider only
        // serves to switch the sound on.
        s->onValueChanged.Connect([](float) { SfxAction("chg1"); }).Release();
    }
}

void UIDefine::ResizeCroppedElement(RectTransform& element, float aspect, float uiAreaWidth) {
    const float span = element.anchorMax().x - element.anchorMin().x;
    element.SetSizeDelta(Vector2(0.0f, span * uiAreaWidth * aspect));
}

// Moves a widget from the top-left anchoring of InitObj to another anchor without moving it in the
// 1920x1080 reference frame. Position, size and scale are read first, before the anchor changes,
// so the size and scale must already be set when this is called.
void UIDefine::SetAnchor(RectTransform& rt, Anchor anchor) {
    const float x = rt.anchoredPosition().x;
    const float y = -rt.anchoredPosition().y;  // top-left, y down
    const float w = rt.sizeDelta().x * rt.localScale().x;
    const float h = rt.sizeDelta().y * rt.localScale().y;
    switch (anchor) {
        case Anchor::Left:
        case Anchor::LeftAvoidCutouts:
            rt.SetAnchorMin(Vector2(0, 1));
            rt.SetAnchorMax(Vector2(0, 1));
            rt.SetPivot(Vector2(0, 1));
            rt.SetAnchoredPosition(Vector2(x, -y));
            break;
        case Anchor::Right:
        case Anchor::RightAvoidCutouts:
            rt.SetAnchorMin(Vector2(1, 1));
            rt.SetAnchorMax(Vector2(1, 1));
            rt.SetPivot(Vector2(1, 1));
            // The offset runs from the frame's right edge to the widget's right edge: x 1700 with
            // w 200 gives 1700 - 1720 = -20, 20 units inside the edge.
            rt.SetAnchoredPosition(Vector2(x - (1920.0f - w), -y));
            break;
        case Anchor::Center:
            rt.SetAnchorMin(Vector2(0.5f, 1));
            rt.SetAnchorMax(Vector2(0.5f, 1));
            rt.SetPivot(Vector2(0.5f, 1));
            // Offset between the two centres: x 860 with w 200 gives 860 + 100 - 960 = 0, a widget
            // in the middle.
            rt.SetAnchoredPosition(Vector2(x + w / 2 - 960.0f, -y));
            break;
        case Anchor::Stretch:
            rt.SetAnchorMin(Vector2(0, 1));
            rt.SetAnchorMax(Vector2(1, 1));
            rt.SetPivot(Vector2(0.5f, 1));
            rt.SetAnchoredPosition(Vector2(x + w / 2 - 960.0f, -y));
            // With anchors at both edges the delta is the width beyond the parent's. It counts
            // before scaling, hence the division: a size of 3840 at scale 0.5 covers 1920 and
            // gives 3840 - 3840 = 0.
            rt.SetSizeDelta(Vector2(rt.sizeDelta().x - 1920.0f / rt.localScale().x, rt.sizeDelta().y));
            break;
        case Anchor::Crop: {
            // Half of the widget's share of the frame width: w 960 gives 0.25, so the anchors lie
            // at 0.25 and 0.75. With x 480, y 270 and h 540 both offsets below come out as 0, the
            // centre of the frame.
            const float c = w / 2 / 1920.0f;
            const float aspect = w > 0 ? h / w : 0.0f;
            rt.SetAnchorMin(Vector2(0.5f - c, 0.5f));
            rt.SetAnchorMax(Vector2(0.5f + c, 0.5f));
            rt.SetPivot(Vector2(0.5f, 0.5f));
            // Centred on its anchor: the offset of its centre from the frame's centre (y up), so a
            // widget of any height keeps its place, not only one 1080 high.
            rt.SetAnchoredPosition(Vector2(x - (960.0f - w / 2), 540.0f - y - h / 2));
            // The size delta applies before the scale, so the area width is divided by it: at
            // scale 0.5 an area of 1920 counts as 3840. A zero scale is replaced by 1 to avoid
            // dividing by zero.
            const float scale = rt.localScale().x != 0 ? rt.localScale().x : 1.0f;
            // The resize handler can be called after the widget is gone; the handle then gives
            // null and nothing happens.
            platform::Handle<RectTransform> handle(rt);
            auto resize = [handle, aspect, scale](Vector2 size) {
                if (RectTransform* r = handle.get()) ResizeCroppedElement(*r, aspect, size.x / scale);
            };
            // Applied once for the current size, since the event only reports later changes.
            resize(UIEnvironment::uiAreaSize);
            cropConnections_.push_back(UIEnvironment::UIAreaSizeChanged.Connect(resize));
            break;
        }
    }
    if (anchor == Anchor::LeftAvoidCutouts || anchor == Anchor::RightAvoidCutouts) {
        rt.gameObject().AddComponent<AvoidCutouts>();
    }
}

// Searches in creation order and returns the first match. Groups, radio groups and help rectangles
// are not in subobj and are not found here.
UIDefine::UIElement* UIDefine::Find(std::string_view name) const {
    for (const auto& e : subobj) {
        if (e->Name() == name) return e.get();
    }
    return nullptr;
}

// Never loads anything: an undefined label, a file absent from the cache and an entry without a
// picture all give null.
std::shared_ptr<platform::Sprite> UIDefine::LabelSprite(std::string_view key) const {
    auto it = imglabel.find(key);
    if (it == imglabel.end()) return nullptr;
    auto entry = UIDefContainer::spritefile.find(it->second);
    if (entry == UIDefContainer::spritefile.end() || !entry->second) return nullptr;
    return entry->second->sprite;
}

// One line of a definition file, already cut into columns.
struct UIDefine::Line {
    std::vector<std::string> col;
    std::size_t size() const { return col.size(); }
    // at() throws on a missing column, and ReadLines reports that with the file name and line
    // number.
    const std::string& operator[](std::size_t i) const { return col.at(i); }
    float Float(std::size_t i) const {
        const auto v = number::TryParseFloat(col.at(i));
        // Text such as "nan" or "inf" is refused too if it parses, because one such value would
        // spoil every position computed from it.
        if (!v || !std::isfinite(*v)) throw FormatError("bad number \"" + col.at(i) + "\" in column " + std::to_string(i));
        return *v;
    }
    std::int32_t Int(std::size_t i) const {
        const auto v = number::TryParseInt(col.at(i));
        if (!v) throw FormatError("bad whole number \"" + col.at(i) + "\" in column " + std::to_string(i));
        return *v;
    }
    Anchor AnchorAt(std::size_t i) const {
        // A missing anchor column means Center, not Left; the coordinates still count from the top
        // left, as SetAnchor converts them.
        if (i >= col.size()) return Anchor::Center;
        return ParseEnum<Anchor>(col[i], kAnchorNames, "anchor");
    }
};

void UIDefine::ReadDef(std::string_view file) {
    if (!IsSafeAssetName(file)) throw std::invalid_argument("Definition names must stay inside the game data.");
    const std::int32_t lang = UtilText::CurrentLanguage();
    std::optional<UtilText::LineList> lines;
    // The language folder is tried first, then the common file: language 1 looks for "jp/" plus
    // the name, then the name alone. A language outside 0..3 goes straight to the common file.
    if (lang >= 0 && lang < 4) {
        lines = UtilText::TxtToList(std::string(kLangDir[lang]) + "/" + std::string(file), AssetIO::SubDir::ext);
    }
    if (!lines) lines = UtilText::TxtToList(file, AssetIO::SubDir::ext);
    if (!lines) throw InvalidOperation("Definition not found");
    ReadLines(file, *lines);
}

void UIDefine::ReadLines(std::string_view file, const std::vector<std::string>& lines) {
    ImageLoadTime = FrameNow();

    // The destructor closes the archives when reading ends, also when a bad line throws. The names
    // stay in loadedArchives for ReloadAll.
    struct CloseArchives {
        UIDefine& d;
        ~CloseArchives() {
            for (const std::string& a : d.loadedArchives) {
                if (UIEnvironment::closeArchive) UIEnvironment::closeArchive(a);
            }
        }
    } closeArchives{*this};

    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string_view text = lines[n];
        // A line with an empty first column is skipped like a comment.
        if (text.empty() || text.front() == ';' || text.front() == ',') continue;
        while (!text.empty() && text.back() == ',') text.remove_suffix(1);
        // Trailing commas are already cut, so "file,bg,a.png,," has three columns. Empty columns
        // in the middle stay: "a,,b" has three too. The count matters because ReadLine and DoFile
        // choose the form of a line by it.
        Line line;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = text.find(',', start);
            line.col.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        try {
            ReadLine(line);
        } catch (const std::exception& e) {
            const std::string where = std::string(file) + " line " + std::to_string(n + 1);
            log::Error("Screen definition " + where + ": " + e.what());
            // Stops the whole reading at the first bad line, counted from 1; widgets built by
            // earlier lines remain.
            throw FormatError(where + ": " + e.what(), static_cast<std::int64_t>(n + 1));
        }
    }
}

RectTransform& UIDefine::CurrentParent(const Line&) const {
    if (topobj.empty() || !topobj.front()) throw InvalidOperation("no open parent (a \"groupend\" too many)");
    return *topobj.front();
}

// Throws for an undefined label and loads the picture if the cache no longer has it, without hit
// testing. DoRadio and DoSlider ignore the result and call this for these two effects.
std::shared_ptr<ImageData> UIDefine::Entry(const Line&, std::string_view key) const {
    auto it = imglabel.find(key);
    if (it == imglabel.end()) throw std::out_of_range("the label \"" + std::string(key) + "\" is not defined");
    auto entry = UIDefContainer::spritefile.find(it->second);
    if (entry == UIDefContainer::spritefile.end()) return UIDefContainer::GetOrLoad(it->second, false);
    return entry->second;
}

void UIDefine::SetupImage(GameObject& o, const std::string& key, bool keepScale) {
    auto it = imglabel.find(key);
    if (it == imglabel.end()) throw std::out_of_range("the label \"" + key + "\" is not defined");
    auto entry = UIDefContainer::spritefile.find(it->second);
    std::shared_ptr<ImageData> data = entry == UIDefContainer::spritefile.end() ? nullptr : entry->second;
    Image& im = o.AddComponent<Image>();
    im.preserveAspect = true;
    if (data) {
        im.sprite = data->sprite;
        if (im.sprite) {
            o.rectTransform()->SetSizeDelta(Vector2(im.sprite->rect.width, im.sprite->rect.height));
        } else {
            // A picture without a sprite still gives the widget its size.
            o.rectTransform()->SetSizeDelta(Vector2(static_cast<float>(data->width()), static_cast<float>(data->height())));
        }
        // Set for pictures that GetOrLoad loaded for hit testing.
        if (!data->vmemonly) {
            im.alphaHitTestMinimumThreshold = 0.01f;
            im.alphaMask = UIDefContainer::AlphaMaskOf(it->second);
        }
        // A scalever of 2 gives scale 0.5, so a picture 400 wide takes 200 units. keepScale is for
        // a child of an already scaled object, such as a radio mark under its base, which would
        // otherwise shrink twice, to 0.25.
        if (!keepScale && data->scalever > 0) {
            const float s = 1.0f / static_cast<float>(data->scalever);
            o.rectTransform()->SetLocalScale(platform::Vector3(s, s, 1.0f));
        }
    }
}

UIDefine::UIElement& UIDefine::AddElement(GameObject& o, UIElement::elemtype type, std::string label) {
    // The elements are held by pointer, so the returned reference stays valid when the vector
    // grows.
    subobj.push_back(std::make_unique<UIElement>(*this, o, type, std::move(label)));
    return *subobj.back();
}

// Unknown keywords are ignored, and so are most lines with an unfitting column count; "archive"
// throws when its name is missing. Bad values inside an accepted line throw and end the reading.
void UIDefine::ReadLine(const Line& line) {
    const std::string& kw = line[0];
    const std::size_t n = line.size();
    if (kw == "file") {
        if (n >= 3 && n <= 7) DoFile(line);
    } else if (kw == "archive") {
        if (n < 3) throw FormatError("an \"archive\" line needs an archive name");
        if (!IsSafeAssetName(line[2])) throw FormatError("archive name \"" + line[2] + "\" leaves the game data");
        if (UIEnvironment::openArchive) UIEnvironment::openArchive(line[2]);
        // Recorded also when no hook is set, so a hook installed later can open the archive in
        // ReloadAll.
        loadedArchives.push_back(line[2]);
    } else if (kw == "image") {
        if (n >= 3) DoImage(line, false);
    } else if (kw == "button") {
        if (n >= 3) DoImage(line, true);
    } else if (kw == "radiobegin") {
        if (n != 2) return;
        GameObject& o = InitObj(line[1], 0, 0, 0, CurrentParent(line));
        RectTransform& rt = *o.rectTransform();
        // Anchors at both corners and a zero size delta make the group cover its parent, so radio
        // positions inside it read the same as in the parent.
        rt.SetAnchorMin(Vector2(0, 0));
        rt.SetAnchorMax(Vector2(1, 1));
        rt.SetPivot(Vector2(0.5f, 0.5f));
        rt.SetAnchoredPosition(Vector2(0, 0));
        rt.SetSizeDelta(Vector2(0, 0));
        o.AddComponent<platform::ToggleGroup>();
        // Until "radioend" each "radio" line puts its widget under this object and into its toggle
        // group.
        radiogrpobj = &o;
    } else if (kw == "radio") {
        if (n >= 5) DoRadio(line);
    } else if (kw == "radioend") {
        if (n != 1) return;
        if (!radiogrpobj) throw FormatError("\"radioend\" without an open radio group");
        if (radiogrpobj->childCount() > 0) {
            // Turns on the first radio with notification, which runs the handler from DoRadio that
            // hides the base picture under the mark.
            if (auto* t = radiogrpobj->child(0)->GetComponent<platform::Toggle>()) t->SetIsOn(true);
        }
        radiogrpobj = nullptr;
    } else if (kw == "slider") {
        if (n >= 8) DoSlider(line);
    } else if (kw == "groupbegin") {
        if (n != 2) return;
        GameObject& o = InitObj(line[1], 0, 0, 0, CurrentParent(line));
        RectTransform& rt = *o.rectTransform();
        // Only the anchors and pivot from this call last; the two lines below overwrite its
        // position and size. The group spans the parent's width with no height, and its children
        // hang from its top left corner.
        SetAnchor(rt, Anchor::Stretch);
        rt.SetAnchoredPosition(Vector2(0, 0));
        rt.SetSizeDelta(Vector2(0, 0));
        // The innermost group stands at the front, where CurrentParent looks.
        topobj.insert(topobj.begin(), &rt);
    } else if (kw == "groupend") {
        // One "groupend" too many removes the root itself. The error appears only at the next line
        // that needs a parent.
        if (!topobj.empty()) topobj.erase(topobj.begin());
    } else if (kw == "helprect") {
        if (n != 6) return;
        // All numbers are parsed before the object is created, so a bad one leaves no unfinished
        // object behind.
        const float x = line.Float(2), y = line.Float(3), w = line.Float(4), h = line.Float(5);
        GameObject& o = InitObj(line[1], x, y, 0, CurrentParent(line));
        o.rectTransform()->SetSizeDelta(Vector2(w, h));
        Image& im = o.AddComponent<Image>();
        // The rectangle is invisible and takes no presses; it only marks an area for the help
        // hook.
        im.color = platform::Color::clear();
        im.raycastTarget = false;
        if (UIEnvironment::addHelpItem) UIEnvironment::addHelpItem(o, line[1]);
    }
}

void UIDefine::DoFile(const Line& line) {
    const std::size_t n = line.size();
    const std::string& label = line[1];
    std::vector<std::string> files;
    bool hitTest = false;
    // The column count chooses the form. "file,ok,a,b,c" has five columns and defines "ok" as a,
    // "ok_on" as b, "ok_prs" as c and "ok_dis" as a again, as the disabled state reuses the normal
    // picture. In the forms with four and seven columns the last one switches on hit testing, by
    // the exact word "true".
    switch (n) {
        case 3: files = {line[2]}; break;
        case 4: files = {line[2]}; hitTest = line[3] == "true"; break;
        case 5: files = {line[2], line[3], line[4], line[2]}; break;
        case 6: files = {line[2], line[3], line[4], line[5]}; break;
        case 7: files = {line[2], line[3], line[4], line[5]}; hitTest = line[6] == "true"; break;
        default: return;
    }
    // Every name is checked before the first label is stored, so a refused line defines nothing.
    for (const std::string& f : files) {
        if (f != "null" && !IsSafeAssetName(f)) throw FormatError("picture name \"" + f + "\" leaves the game data");
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string key = label + kSuffix[i];
        if (imglabel.count(key)) continue;  // the first definition of a label and state wins
        imglabel[key] = files[i];
        UIDefContainer::GetOrLoad(files[i], hitTest);
    }
}

void UIDefine::DoImage(const Line& line, bool button) {
    const std::string& label = line[2];
    const std::shared_ptr<ImageData> data = Entry(line, label);
    RectTransform& parent = CurrentParent(line);
    // The picture's own offsets are the default place; they are replaced only when both
    // coordinates are given.
    float x = static_cast<float>(data->offsetX), y = static_cast<float>(data->offsetY);
    if (line.size() >= 5) {
        x = line.Float(3);
        y = line.Float(4);
    }
    const Anchor anchor = line.AnchorAt(5);
    GameObject& o = InitObj(line[1], x, y, 0, parent);
    if (button) {
        auto& b = o.AddComponent<platform::Button>();
        SetupImage(o, label, false);
        // SetupImage has to run first, because it adds the Image this refers to.
        b.SetTargetGraphic(o.GetComponent<Image>());
        b.SetTransition(platform::Selectable::Transition::SpriteSwap);
        ApplyStates(*this, b, label);
    } else {
        SetupImage(o, label, false);
    }
    // Comes after SetupImage, since the anchor offsets depend on the picture's size and scale.
    SetAnchor(*o.rectTransform(), anchor);
    AddElement(o, button ? UIElement::elemtype::button : UIElement::elemtype::image, label);
}

void UIDefine::DoRadio(const Line& line) {
    const std::string& label = line[2];
    Entry(line, label);
    const float x = line.Float(3), y = line.Float(4);
    const Anchor anchor = line.AnchorAt(5);
    // A radio outside a group is allowed: it goes under the current parent and has no toggle
    // group.
    RectTransform& parent = radiogrpobj ? *radiogrpobj->rectTransform() : CurrentParent(line);
    GameObject& o = InitObj(line[1], x, y, 0, parent);
    GameObject& base = InitObj("base", 0, 0, 0, *o.rectTransform());
    SetupImage(base, label, false);
    GameObject& check = InitObj("check", 0, 0, 0, *base.rectTransform());
    if (HasLabel(label + "_prs")) {
        SetupImage(check, label + "_prs", true);
    } else {
        // An empty image still gives the toggle a graphic to show and hide.
        check.AddComponent<Image>();
    }
    auto& t = o.AddComponent<platform::Toggle>();
    t.SetTransition(platform::Selectable::Transition::None);
    t.SetGraphic(check.GetComponent<Image>());
    if (radiogrpobj) t.SetGroup(radiogrpobj->GetComponent<platform::ToggleGroup>());
    t.SetIsOnWithoutNotify(false);
    // The mark is the base's child: the base hides by its image, never by its object.
    platform::Handle<Image> baseImage(base.GetComponent<Image>());
    t.onValueChanged
        .Connect([baseImage](bool on) {
            if (Image* im = baseImage.get()) im->SetEnabled(!on);
        })
        .Release();
    SetAnchor(*o.rectTransform(), anchor);
    AddElement(o, UIElement::elemtype::radio, label);
    AssignSfx(o, std::string("ok1"));
}

void UIDefine::DoSlider(const Line& line) {
    const std::string& label = line[2];
    Entry(line, label);
    const float x = line.Float(3), y = line.Float(4), length = line.Float(5);
    const std::int32_t lo = line.Int(6), hi = line.Int(7);
    const Direction dir = line.size() > 8 ? ParseEnum<Direction>(line[8], kDirectionNames, "direction") : Direction::Horizontal;
    const Anchor anchor = line.AnchorAt(9);
    const auto handleSprite = LabelSprite(label);
    // The track is shortened by one handle so that the handle's edges, not its centre, reach the
    // ends. With x 100, length 500 and a handle 40 wide, the rectangle starts at 120 and is 460
    // wide; the centre runs from 120 to 580 and the edges from 100 to 600. A vertical slider does
    // the same with the handle's height.
    const float w = handleSprite ? handleSprite->rect.width : 0.0f;
    const float h = handleSprite ? handleSprite->rect.height : 0.0f;
    const bool horizontal = dir == Direction::Horizontal;
    GameObject& o = InitObj(line[1], horizontal ? x + w / 2 : x, horizontal ? y : y + h / 2, 0, CurrentParent(line));
    o.rectTransform()->SetSizeDelta(horizontal ? Vector2(length - w, h) : Vector2(w, length - h));
    GameObject& area = InitObj("slidearea", 0, 0, 0, *o.rectTransform());
    RectTransform& art = *area.rectTransform();
    art.SetAnchorMin(Vector2(0, 0));
    art.SetAnchorMax(Vector2(1, 1));
    art.SetPivot(Vector2(0, 1));
    art.SetAnchoredPosition(Vector2(0, 0));
    art.SetSizeDelta(Vector2(0, 0));
    GameObject& handle = InitObj("sliderimg", 0, 0, 0, art);
    SetupImage(handle, label, false);
    RectTransform& hrt = *handle.rectTransform();
    hrt.SetPivot(Vector2(0.5f, 0.5f));
    hrt.SetAnchoredPosition(Vector2(0, 0));
    hrt.SetSizeDelta(horizontal ? Vector2(hrt.sizeDelta().x, 0) : Vector2(0, hrt.sizeDelta().y));
    auto& s = o.AddComponent<platform::Slider>();
    // A vertical slider has its minimum at the bottom.
    s.SetDirection(horizontal ? platform::Slider::Direction::LeftToRight : platform::Slider::Direction::BottomToTop);
    s.SetMinValue(static_cast<float>(lo));
    s.SetMaxValue(static_cast<float>(hi));
    s.SetHandleRect(&hrt);
    s.SetTargetGraphic(handle.GetComponent<Image>());
    if (HasLabel(label + "_on")) {
        s.SetTransition(platform::Selectable::Transition::SpriteSwap);
        ApplyStates(*this, s, label);
    } else {
        s.SetTransition(platform::Selectable::Transition::None);
    }
    SetAnchor(*o.rectTransform(), anchor);
    AddElement(o, UIElement::elemtype::slider, label);
    AssignSfx(o, std::string("ok1"));
}

void UIDefine::ReloadSprites() {
    // Files are loaded first because ReloadSprite reads through LabelSprite, which does not load.
    // HitTested keeps the mode of the first load, so masks are rebuilt where they were used
    // before.
    for (const auto& [key, file] : imglabel) {
        if (!UIDefContainer::spritefile.count(file)) UIDefContainer::GetOrLoad(file, UIDefContainer::HitTested(file));
    }
    for (const auto& e : subobj) e->ReloadSprite();
    // Runs after all sprites are set, so whatever it changes on the widgets is not overwritten by
    // this reload.
    if (ReinitFunc) ReinitFunc();
    ImageLoadTime = FrameNow();
}

void UIDefine::ReloadIfUnloaded() {
    // ReadLines and ReloadSprites both store a load time, and this reloads only while that value
    // tests false.
    if (!ImageLoadTime) ReloadSprites();
}

}  // namespace bramble
