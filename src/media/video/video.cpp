#include "media/video/video.h"

#include "core/log.h"

namespace bramble {

Video* Video::inst = nullptr;

Video::~Video() {
    if (inst == this) inst = nullptr;
}

void Video::Start() {
    if (!inst) inst = this;
    Hide();
}

bool Video::Load(std::string_view fname) {
    log::InfoOnce("Movie playback is not built yet; movies are skipped.");
    (void)fname;
    return false;
}

bool Video::Play(float framerate) {
    (void)framerate;
    return false;
}

std::string Video::FileName(std::string_view name, std::string_view extension) {
    std::string out;
    for (char c : name) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    out += extension;
    return out;
}

void Video::Hide() { active_ = false; }

}  // namespace bramble
