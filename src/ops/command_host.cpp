/*
 * Supplies the CommandHost used when no engine is running: commands can call every method, but
 * requests are ignored and queries answer null, false or empty, with episode 0 as the one
 * exception. NullCommandHost hands out a single shared instance, which holds no state, so nothing
 * carries over from one caller to the next.
 */
#include "ops/command_host.h"

#include "core/obj_timing.h"

namespace bramble {

namespace {

class NoEngine final : public CommandHost {
public:
    ScriptBramble* Script() override { return nullptr; }
    bool Skipping() const override { return false; }
    void StopSkipping() override {}
    bool ScriptRunSingle() const override { return false; }
    AnimatorList* Animators() override { return nullptr; }
    // Takes ownership of the timer and destroys it on return, so no wait is ever kept. Destroying
    // it needs the complete ObjTiming type, hence the include of its header.
    void SetScriptWait(std::unique_ptr<ObjTiming> timer) override { (void)timer; }
    AudioChannel* Channel(std::int32_t index) override {
        (void)index;
        return nullptr;
    }
    void SaveGlobalData() override {}
    void LoadLate() override {}
    void ResetAudioEffects() override {}
    void VibratePad() override {}
    void UnlockItem(const std::string& name) override { (void)name; }
    UIFlow* Flow() override { return nullptr; }
    UIAdv* Adv() override { return nullptr; }
    Video* Movie() override { return nullptr; }
    ScreenExpose* Expose() override { return nullptr; }
    ImageObj* Layer(std::int32_t slot) override {
        (void)slot;
        return nullptr;
    }
    ImageObj* SpeakerThumb() override { return nullptr; }
    Imaging* Images() override { return nullptr; }
    bool RequireVideo(const std::string& fileName) override {
        (void)fileName;
        return false;
    }
    // Episode 0 counts as present, so a command that requires it can go on; any other number gives
    // false, and no download screen opens.
    bool RequireEpisode(std::int32_t episodeNumber) override { return episodeNumber == 0; }
    std::optional<std::vector<std::int64_t>> VoicePositionsAhead() override { return std::nullopt; }
    std::map<std::string, std::int64_t> SoundLabels(const std::string& track, const std::string& extension) override {
        (void)track, (void)extension;
        return {};
    }
    void SetTitleBackground(std::int32_t index) override { (void)index; }
    void SetTitleCallCharacter(std::int32_t value) override { (void)value; }
};

}  // namespace

CommandHost& NullCommandHost() {
    // Built on the first call and reused by later ones, so the returned reference stays valid
    // until the program's static objects are destroyed.
    static NoEngine none;
    return none;
}

}  // namespace bramble
