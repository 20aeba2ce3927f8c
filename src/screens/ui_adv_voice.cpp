// The text window's voice notices: the voice a line speaks ducks the music while it plays.
#include "media/audio/audio_channel.h"
#include "platform/scene.h"
#include "screens/ui_adv.h"

namespace bramble {

void UIAdv::VoiceStarted() {
    // A voice that starts while the window is hidden is not followed and tells the mixer nothing.
    if (!advcanvas_ || !advcanvas_->activeInHierarchy()) return;
    voicePlaying_ = true;
    MixerGroups::VoiceStarted();
}

void UIAdv::VoiceEnded() {
    voicePlaying_ = false;
    MixerGroups::VoiceEnded();
}

void UIAdv::UpdateVoiceProgress() {
    if (host_ && host_->VoiceChannelPlaying()) return;
    if (voicePlaying_) VoiceEnded();
}

}  // namespace bramble
