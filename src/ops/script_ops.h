#pragma once

// The operations layer between the interpreter and the media: the interpreter, the engine and the
// screens call its Op_ operations with parsed arguments: text and waits here, audio in
// ops_audio.cpp, the scene, sprites and camera in ops_scene.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/audio/bgm_loop.h"
#include "ops/ops_scene.h"
#include "ops/script_commands.h"
#include "platform/math.h"
#include "script/ports.h"
#include "script/script_flags.h"

namespace bramble {

class AudioChannel;
class EnginePrefs;
class IAudioStream;
class ImageObj;
struct Wobble;
namespace platform {
class Texture;
}
class ObjTiming;
class UIAdv;

class ScriptOps : public ScriptOpsPort, public ScriptCommandsPort {
public:
    // What the operations reach in the engine.
    class Host {
    public:
        virtual ~Host() = default;
        // The text window lines are shown in (null: none yet).
        virtual UIAdv* TextWindow() = 0;
        // Records a backlog snapshot of the line just shown.
        virtual void AddBacklogSnapshot() = 0;
        // Replaces the engine's script wait timer.
        virtual void SetScriptWait(std::unique_ptr<ObjTiming> timer) = 0;
        // Audio channel 0..15, or null.
        virtual AudioChannel* Channel(std::int32_t index) = 0;
        virtual bool Skipping() const = 0;
        // For the audio operations (defaults: no preferences, not in game, nothing to tell).
        virtual const EnginePrefs* Prefs() const { return nullptr; }
        virtual bool InGame() const { return false; }
        virtual void UnlockItem(const std::string& name) { (void)name; }
        // A voice started on the first voice channel (the text window's voice meter).
        virtual void VoiceStarted() {}
    };
    // Opens a sound by its path with extension ("bgm/theme.opus"), or null when there is none.
    using AudioOpener = std::function<std::unique_ptr<IAudioStream>(const std::string&)>;

    explicit ScriptOps(Host& host);
    ~ScriptOps() override;
    ScriptOps(const ScriptOps&) = delete;
    ScriptOps& operator=(const ScriptOps&) = delete;

    // The script's flags and registers.
    ScriptFlags& flags() override { return flags_; }

    // Shows a line (both strings may hold several languages) and, with logAdd, records a
    // backlog snapshot after showing it.
    void Op_text(const std::string& tx, const std::string& name, bool logAdd) override;
    // A new script wait of waitTime ms, id "scrw".
    void Op_wait(std::int32_t waitTime) override;

    // The audio operations (ops_audio.cpp). Music on the BGM channel; a sound effect (slots 1 to
    // 3: sfx1 to sfx3, -2: the system channel, others: sfx0); the looping background voice; a
    // voice on voice channel ch (0..7); a system voice line. No name or ":v" fades the channel's
    // current sound (no name: and stops it at the end) or, with fade time 0, stops it at once.
    // Times in ms, volumes linear 0..1 (volOverride in percent), delay and pos in sample frames.
    void Op_bgm(const std::optional<std::string>& fname, std::int32_t fadeTime, float volStart, float volEnd,
                std::int32_t delay) override;
    void Op_sfx(const std::optional<std::string>& fname, std::int32_t ch, float vol, float pan, std::int32_t fadeTime,
                bool loop, std::int32_t pos, std::int32_t delay, float pitch);
    void Op_bgv(const std::optional<std::string>& fname, float vol, std::int32_t fadeTime);
    void Op_voice(const std::optional<std::string>& fname, std::int32_t ch,
                  std::optional<std::int32_t> volOverride = std::nullopt);
    void Op_voice_sys(const std::string& fname, std::int32_t ch);
    // Volume 0..100 of a voice file: "system/..." plays at the "sysvoice" preference, others at 100.
    static std::int32_t volCharVoice(std::string_view fn, const EnginePrefs* prefs);
    static bool mutedCharVoice(std::string_view fn) { (void)fn; return false; }
    // Reads "bgm.csv" (ext list): loop points by exact name, titles by lower-cased name. Run at
    // construction; FormatError for a line of fewer than two fields, a repeated name or a bad loop.
    void LoadBgmTable();
    // Where sounds come from (default: AssetIO::FileReadAudio).
    void SetAudioOpener(AudioOpener opener) { audioOpener_ = std::move(opener); }
    void Op_scene(const std::optional<std::string>& fname, const std::optional<std::string>& maskname,
                  std::int32_t fadeTime, bool scenechange) override;
    void Op_scene_zoom(float x, float y, float scale, bool blur, const std::optional<std::string>& wobble,
                       std::int32_t fadeTime) override;

    // Per-line state: sprite slots set since the last click, sounds of the current line.
    void InvalidateSprites() { sceneSpriteValid.fill(0); }
    // Every channel 1..15 that does not loop is no longer the current line's sound.
    void InvalidateSounds() override;
    // Hides sprite slots not set since the last InvalidateSprites (every slot when forced).
    void FlushInactiveSprites(bool force) override;
    void SetSpeakerThumbHeight(std::int32_t height) override { SpeakerThumbHeight = static_cast<float>(height); }

    // The command vocabularies (ScriptCommandsPort): plain commands and '@' commands.
    std::optional<std::int32_t> DoCmd2(const ScriptCommand& cmd) override { return commands_.DoCmd2(cmd); }
    std::optional<bool> DoCmd(const std::string& func, const std::vector<std::string>& args) override {
        return commands_.DoCmd(func, args);
    }
    ScriptCommands& commands() { return commands_; }

    std::map<std::string, BgmLoop> bgmloop;
    std::map<std::string, std::array<std::string, 4>> bgmtitle;  // en, jp, cn, tc
    // The keys of bgmtitle in the order bgm.csv lists them (the music gallery's track order).
    std::vector<std::string> bgmorder;
    // --- Scene, sprites and camera (ops_scene.cpp). Times are milliseconds unless named t. ---
    void AttachScene(SceneStage stage);
    SceneStage& stage() { return stage_; }
    void SceneFade(std::int32_t fadeTime, const std::shared_ptr<ImageData>& maskdata);
    void UpdateXbgTexture(const std::shared_ptr<platform::Texture>& tex);
    void Op_scene_zoom(platform::Vector2 pos, float scale, bool blur, const std::optional<Wobble>& wobble,
                       std::int32_t fadeTime);
    static void SetSceneShader(ImageObj& bg, bool blur, const std::optional<Wobble>& wobble);
    void Op_clear();
    void Op_scene_mosaic(const std::string& fname, std::int32_t animTime, bool scenechange);
    void SceneMosaic(std::int32_t animTime, platform::Vector2 imgSize);
    void Op_scene_glitch_fade(bool jitter, bool whiten);
    void Op_scene_glitch_trans();
    void Op_scene_turn(const std::string& fname, std::int32_t fadeTime);
    void Op_scene_grayscale(bool grayscale, const std::optional<std::string>& maskname, std::int32_t fadeTime);
    void Op_cameraExp(std::int32_t fadeTime, std::int32_t mode, float v);
    void Op_cameraZoom(std::int32_t time, float zoom);
    void MoveCam(platform::Vector2 pos, float t);
    void Op_char(const std::optional<std::string>& fname, std::int32_t slotnum, float x, float y, float z,
                 std::int32_t fadeTime, std::int32_t delayTime, bool updateThumb, bool legacyCoords);
    void Op_char_mask(const std::optional<std::string>& fname, std::int32_t slotnum, const std::string& maskname,
                      std::int32_t fadeTime);
    void Op_char_mask_show(const std::shared_ptr<ImageData>& imgdata, const std::shared_ptr<ImageData>& maskdata,
                           ImageObj& c, float ftime);
    void Op_char_turn(const std::optional<std::string>& fname, std::int32_t slotnum, float x, float y, float z,
                      std::int32_t fadeTime);
    void Op_char_ripple(const std::optional<std::string>& fname, std::int32_t slotnum, std::int32_t fadeTime);
    void InvalidateSpeakerThumbnail() { SpeakerThumbHeight = 0.0f; }

    std::array<std::uint8_t, 18> sceneSpriteValid{};
    bool SpeakerThumbSuppressed = false;
    float SpeakerThumbHeight = 0.0f;

private:
    std::shared_ptr<ImageData> Grab(std::string_view id) const;
    ImageObj* Slot(std::int32_t slotnum) const;
    void HideTextWindow();

    Host& host_;
    AudioOpener audioOpener_;
    SceneStage stage_;
    ScriptFlags flags_;
    ScriptCommands commands_{*this};
};

}  // namespace bramble
