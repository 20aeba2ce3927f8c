// The screen stack's host for the openers and the confirm prompts.

#include "engine/engine_bridge.h"
#include "engine/engine_main.h"
#include "media/audio/audio_channel.h"
#include "screens/ui_adv_mode.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "state/backlog.h"
#include "state/save_data_file.h"

namespace bramble {

// Without a text window there can be no request, so the answer is false.
bool EngineBridge::TakeBacklogRequest() {
    return e_.advmain && e_.advmain->TakeBacklogRequest();
}

void EngineBridge::FinishAllAnimators() {
    e_.AnimatorFinishAll(false);
}

void EngineBridge::HideNamePlate() {
    if (e_.advmain) e_.advmain->NameGrp_Hide(0);
}

// Turns a position from either end into a plain index. With five entries, -1 becomes 4 and -5
// becomes 0, while -6 becomes -1 and is refused, as is 5. An empty backlog refuses every position.
void EngineBridge::ExecEntry(std::int32_t eidx) {
    if (!e_.backlog) return;
    // Counting in 64 bits keeps the sum below from overflowing, even for the lowest 32-bit
    // position.
    const auto count = static_cast<std::int64_t>(e_.backlog->entries.size());
    const std::int64_t index = eidx < 0 ? count + eidx : eidx;
    if (index < 0 || index >= count) return;  // nothing to go back to: nothing happens
    e_.backlog->ExecEntry(static_cast<std::int32_t>(index));
}

// Also false when there is no save data to write to.
bool EngineBridge::Autosave() {
    return e_.savedata && e_.savedata->Autosave();
}

bool EngineBridge::ScriptRunSingle() const {
    return e_.scriptRunSingle;
}

void EngineBridge::PlaySysVoice(std::string_view name) {
    if (e_.ops) e_.ops->Op_voice_sys(std::string(name), 0);
}

// Without preferences every prompt is on, so a confirmation is asked for rather than skipped.
bool EngineBridge::PromptEnabled(Prompt p) const {
    return !e_.prefs || e_.prefs->ConfirmPrompt(p);
}

void EngineBridge::DisablePrompt(Prompt p) {
    if (!e_.prefs) return;
    // The setting is changed before the save is asked for, so the delayed save finds the new
    // value.
    e_.prefs->confirmPrompts.at(p)->Set(false);
    e_.DebouncedSaveGlobalData();
}

void EngineBridge::ToggleAutoMode() {
    e_.ToggleAutoMode();
}

void EngineBridge::ToggleSkipMode() {
    e_.ToggleSkipMode();
}

void EngineBridge::QuickSave() {
    e_.QuickSave();
}

void EngineBridge::QuickVBookmark() {
    e_.QuickVBookmark();
}

void EngineBridge::JumpToPrev(std::int32_t target) {
    e_.JumpToPrev(target);
}

void EngineBridge::JumpToNext(std::int32_t target) {
    e_.JumpToNext(target);
}

std::int32_t EngineBridge::SkipMode() const {
    return e_.skipMode();
}

bool EngineBridge::AutoMode() const {
    return e_.autoMode;
}

// Missing preferences mean false here, the opposite of PromptEnabled: skipping everything has to
// be chosen.
bool EngineBridge::SkipAll() const {
    return e_.prefs && e_.prefs->skipAll.value_;
}

// The timer is tested first because it exists only during an auto wait; its r is passed on
// unchanged.
std::optional<float> EngineBridge::AutoWaitProgress() const {
    if (!e_.timerAutoWait) return std::nullopt;
    return e_.timerAutoWait->r;
}

UIAdv::Host::VoiceState EngineBridge::Voice(std::int32_t slot) const {
    VoiceState v;
    // Slots 0 to 7 are channels 2 to 9. For any other slot the pointer is null and the caller gets
    // a default VoiceState.
    AudioChannel* channel = slot >= 0 && slot < 8 ? e_.achannels[slot + 2] : nullptr;
    if (!channel) return v;
    v.targetActive = channel->targetActive;
    // A voice started this frame counts as playing in this frame.
    v.playing = channel->active() || channel->targetActive;
    v.pos = channel->pos();
    v.length = channel->length();
    // A channel without a file name reports an empty string, so the caller has no optional to
    // unpack.
    v.file = channel->fn.value_or(std::string());
    return v;
}

void EngineBridge::PlayVoice(const std::string& file, std::int32_t slot) {
    if (e_.ops) e_.ops->Op_voice(file, slot);
}

bool EngineBridge::SysMenuVisible() const {
    return e_.sysmenu && e_.sysmenu->visible;
}

bool EngineBridge::ModePanelVisible() const {
    return e_.advmode && e_.advmode->visible;
}

// Applies the preferred font to the window again after a reload; this needs both the window and
// the preferences.
void EngineBridge::WindowReloaded() {
    if (e_.advmain && e_.prefs) e_.advmain->ChangeFont(e_.prefs->GetFont());
}

}  // namespace bramble
