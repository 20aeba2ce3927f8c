/*
 * Routes the panel's commands to the engine, the text screen or the interpreter, testing
 * scriptRunSingle where a replay must act differently. While that flag is set, quick saves and
 * loads do nothing, and jumps go straight to the interpreter instead of through the engine's own
 * jump methods. The state queries read the engine afresh at each call, as nothing is stored here.
 */
#include "engine/engine_overlays.h"

#include "engine/engine_main.h"
#include "media/audio/audio_channel.h"
#include "script/script_bramble.h"
#include "screens/ui_adv.h"
#include "ui/ui_flow.h"

namespace bramble {

void EngineOverlayHost::QuickSave() {
    if (!e_.scriptRunSingle) e_.QuickSave();
}

void EngineOverlayHost::QuickLoad() {
    if (!e_.scriptRunSingle) e_.QuickLoad();
}

void EngineOverlayHost::JumpToPrev(std::int32_t target) {
    if (!e_.actscr) return;
    if (e_.scriptRunSingle) {
        // A replay jumps inside its own script only: past its first choice nothing happens.
        if (e_.advmain && e_.advmain->hasChoice()) e_.advmain->choice().HideMenu();
        e_.actscr->TryJumpTo(ScriptBramble::JumpDirection::Backward, target);
        return;
    }
    e_.JumpToPrev(target);
}

void EngineOverlayHost::JumpToNext(std::int32_t target) {
    if (!e_.actscr) return;
    if (e_.scriptRunSingle) {
        // In a single script a choice on screen blocks the forward jump, whereas JumpToPrev hides
        // the menu and goes on.
        if (e_.uiflow && e_.uiflow->choice && e_.uiflow->choice->activeInHierarchy()) return;
        e_.actscr->TryJumpTo(ScriptBramble::JumpDirection::Forward, target);
        return;
    }
    e_.JumpToNext(target);
}

void EngineOverlayHost::PreviousLine() {
    // Second from the end; with fewer entries there is nothing to go back to.
    if (e_.uiflow && e_.uiflow->host()) e_.uiflow->host()->ExecEntry(-2);
}

void EngineOverlayHost::OpenBacklog() {
    if (e_.advmain) e_.advmain->AdvOpenBacklog();
}

void EngineOverlayHost::ToggleAutoMode() { e_.ToggleAutoMode(); }

void EngineOverlayHost::ReplayVoice() {
    if (e_.advmain) e_.advmain->ReplayVoice();
}

void EngineOverlayHost::ToggleTextWindow() {
    if (e_.advmain) e_.advmain->AdvGrp_ToggleVis();
}

// Either source is enough: the flag that HoldSkip sets, or a skip mode above 0.
bool EngineOverlayHost::Skipping() const { return e_.skipping || e_.skipMode() > 0; }

bool EngineOverlayHost::AutoMode() const { return e_.autoMode; }

void EngineOverlayHost::HoldSkip() { e_.skipping = true; }

bool EngineOverlayHost::VoiceMeantToPlay() const {
    const AudioChannel* voice = e_.achannels[2];
    return voice && voice->targetActive;
}

bool EngineOverlayHost::ScriptRunSingle() const { return e_.scriptRunSingle; }

bool EngineOverlayHost::ChoiceShown() const {
    // The menu object can exist while hidden, so its presence alone does not count; the pointers
    // are tested in order first.
    return e_.uiflow && e_.uiflow->choice && e_.uiflow->choice->activeInHierarchy();
}

}  // namespace bramble
