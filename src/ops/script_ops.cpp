#include "ops/script_ops.h"

#include "core/log.h"
#include "core/obj_timing.h"
#include "media/audio/audio_channel.h"
#include "screens/ui_adv.h"

namespace bramble {

ScriptOps::ScriptOps(Host& host) : host_(host) {}

void ScriptOps::Op_text(const std::string& tx, const std::string& name, bool logAdd) {
    if (UIAdv* adv = host_.TextWindow()) adv->ShowText(tx, name);
    if (logAdd) host_.AddBacklogSnapshot();
}

void ScriptOps::Op_wait(std::int32_t waitTime) {
    host_.SetScriptWait(std::make_unique<ObjTiming>(static_cast<float>(waitTime) / 1000.0f, false, "scrw"));
}

namespace {

// No name, or ":v", addresses the sound already on the channel: with a fade time it fades to the
// target volume (no name: and stops at the end of the fade), with none it stops at once.
bool FadeOrStopCurrent(AudioChannel* channel, const std::optional<std::string>& fname, std::int32_t fadeTime,
                       float volStart, float volEnd) {
    if (fname && *fname != ":v") return false;
    if (!channel) return true;
    if (fadeTime != 0) {
        channel->FadeVol(static_cast<float>(fadeTime) / 1000.0f, volStart, volEnd, !fname.has_value());
    } else {
        channel->Stop();
    }
    return true;
}

}  // namespace

void ScriptOps::Op_bgm(const std::optional<std::string>& fname, std::int32_t fadeTime, float volStart, float volEnd, std::int32_t delay) {
    (void)delay;
    if (FadeOrStopCurrent(host_.Channel(0), fname, fadeTime, volStart, volEnd)) return;
    log::InfoOnce("Music is not built yet; new tracks do not play.");
}

void ScriptOps::Op_sfx(const std::optional<std::string>& fname, std::int32_t ch, float vol, float pan,
                       std::int32_t fadeTime, bool loop, std::int32_t pos, std::int32_t delay, float pitch) {
    (void)pan, (void)pos, (void)delay, (void)pitch;
    if (fname && host_.Skipping() && !loop) return;
    // Slots 1 to 3 are sfx1 to sfx3, -2 the system channel, anything else sfx0.
    const std::int32_t channel = ch >= 1 && ch <= 3 ? 12 + ch : ch == -2 ? 11 : 12;
    if (FadeOrStopCurrent(host_.Channel(channel), fname, fadeTime, -1.0f, vol)) return;
    log::InfoOnce("Sound effects are not built yet; new sounds do not play.");
}

void ScriptOps::InvalidateSounds() {
    for (std::int32_t i = 1; i < 16; ++i) {
        AudioChannel* channel = host_.Channel(i);
        if (channel && !channel->loop()) channel->Invalidate();
    }
}

}  // namespace bramble
