#pragma once

// Full-screen movie playback. The player device comes later: a movie can be named but never
// prepared, so nothing ever plays.

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace bramble {

class Video : public platform::Component {
public:
    ~Video() override;
    void Start() override;

    // Prepares a movie file. Not built yet: prepares nothing (said once) and returns false.
    bool Load(std::string_view fname);
    // Shows and starts the prepared movie; without one, returns false.
    bool Play(float framerate);
    // Stops and removes the movie and restores the game view.
    void Hide();

    bool loading() const { return false; }
    bool loaded() const { return false; }
    bool active() const { return active_; }
    float pos() const { return 0.0f; }
    float len() const { return 0.0f; }

    // The file name of a movie of the movie table: its name in lower case and its extension
    // (files are found whichever case they are stored in).
    static std::string FileName(std::string_view name, std::string_view extension);

    // The first one that started.
    static Video* inst;

private:
    bool active_ = false;
};

}  // namespace bramble
