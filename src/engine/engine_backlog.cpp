/*
 * Connects the backlog screen to the engine: it supplies the entries and the font, replays voices
 * and moves the voice bookmark. Voice calls come in with a slot number, which VoiceChannel turns
 * into an audio channel, while playing goes through the operations layer. Optional engine parts
 * are tested at the call, so a missing one gives an empty answer or no action. ShowBacklog runs
 * the other way, from the engine to the screen component.
 */
#include "engine/engine_backlog.h"

#include "engine/engine_bridge.h"
#include "engine/engine_main.h"
#include "media/audio/audio_channel.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"
#include "state/backlog.h"

namespace bramble {

namespace {

// Slot 0 is channel 2, slot 1 is channel 3 and so on; a slot outside the voice range gives null,
// which both callers test.
AudioChannel* VoiceChannel(const EngineMain& e, std::int32_t k) {
    if (k < 0 || k >= UIBacklog::kVoiceChannels) return nullptr;
    return e.achannels[k + 2];
}

}  // namespace

const Backlog* EngineBacklogHost::backlog() const { return e_.backlog.get(); }

void EngineBacklogHost::PlaySysVoice(std::string_view name) {
    if (e_.ops) e_.ops->Op_voice_sys(std::string(name), 0);
}

// Can be empty for an active channel too, since the channel's own file name is optional.
std::optional<std::string> EngineBacklogHost::VoiceName(std::int32_t k) const {
    const AudioChannel* channel = VoiceChannel(e_, k);
    if (!channel || !channel->targetActive) return std::nullopt;
    return channel->fn;
}

void EngineBacklogHost::PlayVoice(const std::string& file, std::int32_t k) {
    if (e_.ops) e_.ops->Op_voice(file, k);
}

void EngineBacklogHost::SetVoiceName(std::int32_t k, std::optional<std::string> name) {
    if (AudioChannel* channel = VoiceChannel(e_, k)) channel->SetMeta(std::move(name));
}

// The holder gets its own copy of the entry, so it does not depend on the backlog keeping that
// entry; null clears the bookmark.
void EngineBacklogHost::SetBookmark(const BacklogEntry* entry) {
    if (!e_.voicebookmark) return;
    if (entry) e_.voicebookmark->entry = *entry;
    else e_.voicebookmark->entry.reset();
}

void EngineBacklogHost::ShowTextWindow() {
    if (e_.advmain) e_.advmain->AdvGrp_Show(true, true);
}

// The window's font number is checked against its font list, so a number outside the list gives
// null and no read past the end.
std::shared_ptr<platform::Font> EngineBacklogHost::TextFont() const {
    if (!e_.advmain) return nullptr;
    const std::int32_t id = e_.advmain->font();
    if (id < 0 || id >= static_cast<std::int32_t>(e_.advmain->fonts.size())) return nullptr;
    return e_.advmain->fonts[static_cast<std::size_t>(id)];
}

// Font 1 stands in until the preferences exist.
std::int32_t EngineBacklogHost::FontIndex() const { return e_.prefs ? e_.prefs->GetFont() : 1; }

void EngineBridge::ShowBacklog() {
    platform::GameObject* screen = e_.uiflow ? e_.uiflow->backlog : nullptr;
    platform::GameObject* grp = screen ? screen->Find("LogWndGrp") : nullptr;
    if (UIBacklog* backlog = grp ? grp->GetComponent<UIBacklog>() : nullptr) backlog->ShowBacklog();
}

}  // namespace bramble
