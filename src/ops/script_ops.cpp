/*
 * Shows text, sets script waits and invalidates finished lines' sounds, reaching the engine
 * through Host.
 */
#include "ops/script_ops.h"

#include "core/log.h"
#include "core/obj_timing.h"
#include "media/audio/audio_channel.h"
#include "screens/ui_adv.h"

namespace bramble {

ScriptOps::ScriptOps(Host& host) : host_(host) { LoadBgmTable(); }

ScriptOps::~ScriptOps() = default;

void ScriptOps::Op_text(const std::string& tx, const std::string& name, bool logAdd) {
    if (UIAdv* adv = host_.TextWindow()) adv->ShowText(tx, name);
    if (logAdd) host_.AddBacklogSnapshot();
}

// waitTime is divided down to seconds for the timer: 1500 becomes 1.5.
void ScriptOps::Op_wait(std::int32_t waitTime) {
    host_.SetScriptWait(std::make_unique<ObjTiming>(static_cast<float>(waitTime) / 1000.0f, false, "scrw"));
}

void ScriptOps::InvalidateSounds() {
    // Channel 0 is left out, and a channel the host lacks is passed over.
    for (std::int32_t i = 1; i < 16; ++i) {
        AudioChannel* channel = host_.Channel(i);
        if (channel && !channel->loop()) channel->Invalidate();
    }
}

}  // namespace bramble
