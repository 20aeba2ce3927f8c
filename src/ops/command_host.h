#pragma once

// What the effect, audio, movie, choice, control and '@' commands reach beyond the operations
// layer: the running interpreter, the engine's skip mode, script wait and live animators, the
// screens and media parts of the scene, the unlock library, downloads and the sound label files.
// The engine implements it; tests give a recording one. Every pointer may be null when that part
// does not exist (a command then does the rest of its work and the line goes on).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

class AnimatorList;
class AudioChannel;
class ImageObj;
class Imaging;
class ObjTiming;
class ScreenExpose;
class ScriptBramble;
class UIAdv;
class UIFlow;
class Video;

class CommandHost {
public:
    virtual ~CommandHost() = default;

    // --- The interpreter and the engine ---
    virtual ScriptBramble* Script() = 0;
    virtual bool Skipping() const = 0;
    virtual void StopSkipping() = 0;
    // EngineMain::scriptRunSingle: the start-up script or a replay runs on its own.
    virtual bool ScriptRunSingle() const = 0;
    virtual AnimatorList* Animators() = 0;
    virtual void SetScriptWait(std::unique_ptr<ObjTiming> timer) = 0;
    // Audio channel 0..15, or null.
    virtual AudioChannel* Channel(std::int32_t index) = 0;
    virtual void SaveGlobalData() = 0;
    // The late start-up of "LoadLate".
    virtual void LoadLate() = 0;
    // Starts the deferred task that removes the audio effects once voice 0 and sfx 0 are silent.
    virtual void ResetAudioEffects() = 0;
    virtual void VibratePad() = 0;
    // ImgTracker::ItemUnlock.
    virtual void UnlockItem(const std::string& name) = 0;

    // --- Screens and media ---
    virtual UIFlow* Flow() = 0;
    virtual UIAdv* Adv() = 0;
    virtual Video* Movie() = 0;
    virtual ScreenExpose* Expose() = 0;
    // Character layer `slot` (0 to 17) and the speaker-thumbnail layer.
    virtual ImageObj* Layer(std::int32_t slot) = 0;
    virtual ImageObj* SpeakerThumb() = 0;
    virtual Imaging* Images() = 0;

    // --- Downloads ---
    // The movie file ("OP.mp4") is downloaded; otherwise the download screen opens for it and
    // false is returned.
    virtual bool RequireVideo(const std::string& fileName) = 0;
    // The episode's package is downloaded; otherwise the download screen opens for it and false
    // is returned.
    virtual bool RequireEpisode(std::int32_t episodeNumber) = 0;

    // --- Sound label files ---
    // The sample positions of the voice ahead of the running line (ParseSoundSli()), or none.
    virtual std::optional<std::vector<std::int64_t>> VoicePositionsAhead() = 0;
    // The label map of "{track}.{extension}.sli" (empty when there is none).
    virtual std::map<std::string, std::int64_t> SoundLabels(const std::string& track,
                                                            const std::string& extension) = 0;

    // --- Title screen ---
    virtual void SetTitleBackground(std::int32_t index) = 0;
    virtual void SetTitleCallCharacter(std::int32_t value) = 0;
};

}  // namespace bramble

namespace bramble {

// A host in which no engine part exists: every pointer null, nothing downloaded, no labels.
CommandHost& NullCommandHost();

}  // namespace bramble
