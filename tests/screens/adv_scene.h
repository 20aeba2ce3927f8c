/*
 * Builds the object tree of a text window with a three-item choice menu, attaches a UIAdv to it
 * and runs its set-up, so a test can call ShowText or ShowMenu at once. What the window asks of
 * its host ends up as strings in the host's call list or as the stored text wait. Fades and
 * reveals advance when Frames steps the animator list. That list and the language source are
 * registered globally, and the destructor clears both, so scenes must live one after another, not
 * side by side.
 */
#pragma once

// A text window scene built by hand for the screen tests, an animator list to drive its fades
// and reveals in game time, and a host that records what the window asks of the engine.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/obj_timing.h"
#include "media/assets/util_text.h"
#include "media/image/animator.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "ui/ui_flow.h"

namespace bramble::testing {

struct RecordingHost : UIAdv::Host {
    // Kept in call order and compared as a whole, so a test clears it after its set-up calls.
    std::vector<std::string> calls;
    bool read = false;
    bool skipping = false;
    std::int32_t speed = 60;
    // Points into an animator that the host does not own; read it only while textWaitLife has not
    // expired.
    ObjTiming* textWait = nullptr;
    std::weak_ptr<void> textWaitLife;

    void ClickADV(bool) override { calls.push_back("click"); }
    void ChoiceMade(std::int32_t idx, const std::optional<std::string>& id) override {
        // Index and id make one entry: "choice 1 door", or "choice 0 -" for a menu without an id.
        calls.push_back("choice " + std::to_string(idx) + " " + id.value_or("-"));
    }
    void StopAuto() override { calls.push_back("stop auto"); }
    void StopSkipping() override { calls.push_back("stop skip"); }
    std::int32_t TextSpeed() const override { return speed; }
    // The literal is too large for a positive int32, so the cast keeps its bits as a negative
    // number; -1 has all four bytes at FF, which is opaque white.
    std::int32_t TextColour(bool r) const override { return r ? static_cast<std::int32_t>(0xEFDF8080u) : -1; }
    std::int32_t WindowColour(bool alternative) const override {
        return alternative ? static_cast<std::int32_t>(0x204060C0u) : static_cast<std::int32_t>(0xF0E0D0A0u);
    }
    bool Skipping() const override { return skipping; }
    bool LineHasRead() const override { return read; }
    void SetTextWait(ObjTiming* timer, std::weak_ptr<void> life) override {
        textWait = timer;
        textWaitLife = std::move(life);
    }
    // The expiry test comes first, so the timer is not read once its animator is gone.
    bool TextWaitLive() const { return !textWaitLife.expired() && textWait && textWait->active; }
};

class AdvScene {
public:
    AdvScene() {
        AnimatorList::SetCurrent(&anim);
        events = &scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();
        platform::GameObject& area = Sized("UIArea", nullptr, 1920, 1080);
        flowObject = &scene.CreateObject("Flow");
        flow = &flowObject->AddComponent<UIFlow>();
        grp = &Sized("AdvWndGrp", &area, 1920, 1080);
        canvas = &Sized("AdvCanvas", grp, 1920, 1080);
        canvas->AddComponent<platform::CanvasGroup>();
        platform::GameObject& window = Sized("window", canvas, 1920, 300);
        Sized("bg", &window, 1920, 300).AddComponent<platform::Image>();
        message = &Sized("ADVTEXT", canvas, 1500, 200).AddComponent<platform::Text>();
        // Size 44 and line spacing 2 are the values the language test expects back whenever
        // Japanese returns.
        message->SetFontSize(44);
        message->SetLineSpacing(2.0f);
        platform::GameObject& nameGrp = Sized("NameGrp", canvas, 400, 60);
        name = &Sized("NAMETEXT", &nameGrp, 400, 60).AddComponent<platform::Text>();
        name->SetFontSize(40);
        // The menu hangs under the area beside the window group, so hiding the window's canvas
        // does not deactivate it.
        choiceGrp = &Sized("Choice", &area, 1000, 400);
        for (int n = 0; n < 3; ++n) {
            platform::GameObject& item = Sized("choice" + std::to_string(n), choiceGrp, 1000, 90);
            item.AddComponent<platform::Button>();
            Sized("text", &item, 1000, 90).AddComponent<platform::Text>();
            Sized("selected", &item, 90, 90);
        }
        flow->adv = grp;
        flow->choice = choiceGrp;
        adv = &grp->AddComponent<UIAdv>();
        // Host and flow are in place before InitUI runs.
        adv->SetHost(&host);
        adv->SetUIFlow(flow);
        adv->InitUI();
    }
    ~AdvScene() {
        // Runs before the members are destroyed, so the global pointer is cleared while the list
        // still exists.
        AnimatorList::SetCurrent(nullptr);
        UtilText::SetLanguageSource({});
    }

    // Frames of 1/60 s of game time for the animators.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) anim.Process(1.0f / 60.0f);
    }
    static void Language(std::int32_t lang) {
        // The number is captured by value, because the source is called long after this function
        // has returned.
        UtilText::SetLanguageSource([lang] { return lang; });
    }
    float alpha() const { return canvas->GetComponent<platform::CanvasGroup>()->alpha; }
    // Valid for 0 to 2, the items the constructor made; the result of Find is dereferenced
    // directly.
    platform::GameObject& Item(int n) { return *choiceGrp->Find("choice" + std::to_string(n)); }
    platform::Text& ItemText(int n) { return *Item(n).Find("text")->GetComponent<platform::Text>(); }

    platform::Scene scene;
    AnimatorList anim;
    RecordingHost host;
    platform::EventSystem* events = nullptr;
    platform::GameObject* flowObject = nullptr;
    UIFlow* flow = nullptr;
    platform::GameObject* grp = nullptr;
    platform::GameObject* canvas = nullptr;
    platform::GameObject* choiceGrp = nullptr;
    platform::Text* message = nullptr;
    platform::Text* name = nullptr;
    UIAdv* adv = nullptr;

private:
    platform::GameObject& Sized(const std::string& n, platform::GameObject* parent, float w, float h) {
        platform::GameObject& o = scene.CreateUIObject(n, parent);
        o.rectTransform()->SetSizeDelta(platform::Vector2(w, h));
        return o;
    }
};

}  // namespace bramble::testing
