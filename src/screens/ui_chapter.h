#pragma once

// The chapter title card: "Chapter" with two digit pictures and a dash for a numbered chapter
// ("1-2"), or one title picture for a special chapter. It fades in, stays for the chapter display
// time and fades out; it also fades out with the text window and vanishes when the window is
// hidden at once. Nothing a script names can make it throw: a name it cannot show is logged and
// the card hidden.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace bramble {

namespace platform {
class CanvasGroup;
class Image;
class Sprite;
}  // namespace platform

class UIChapter : public platform::Component {
public:
    enum class SpecialChapter : std::int32_t { Prestory = 0, Prologue = 1, Epilogue = 2, AfterStory = 3 };

    // The pictures (set by the scene).
    std::shared_ptr<platform::Sprite> ChapterText;
    std::shared_ptr<platform::Sprite> Prestory;
    std::shared_ptr<platform::Sprite> Prologue;
    std::shared_ptr<platform::Sprite> Epilogue;
    std::shared_ptr<platform::Sprite> AfterStory;
    std::vector<std::shared_ptr<platform::Sprite>> Digits;

    // Fills the pictures from the game's files: "chapter/0".."chapter/9", "chapter/chapter",
    // "chapter/prestory", "chapter/prologue", "chapter/epilogue" and "chapter/afterstory". `load`
    // gives null for a missing file; the digits stop at the first missing one.
    using PictureLoader = std::function<std::shared_ptr<platform::Sprite>(const std::string&)>;
    void LoadPictures(const PictureLoader& load);

    // Seconds the card stays (the "chapterdisplay" preference); 0 shows nothing.
    std::int32_t displayTime = 30;
    // A script jump is pending (the card then stays when the text window fades out).
    std::function<bool()> jumpPending;

    static inline UIChapter* inst = nullptr;

    ~UIChapter() override;
    void Start() override;

    static void ShowChapter(const std::string& chaptername);
    static void HideChapter();
    static void HideChapterInstant();

    // The card's alpha is not 0.
    bool Visible() const;
    // The special chapter of a name, or none.
    static std::optional<SpecialChapter> ParseSpecialChapterName(std::string_view name);
    // The card for a name; false (logged, card hidden) when it cannot be shown.
    bool DoShow(const std::string& chaptername);
    void FadeIn();
    void FadeOut(float delaytime);

    platform::GameObject* chapterobj() const { return chapterobj_; }
    platform::Image* textImg() const { return textImg_; }
    platform::Image* digitImg1() const { return digitImg1_; }
    platform::Image* digitImg2() const { return digitImg2_; }
    platform::GameObject* dash() const { return dash_; }

private:
    void SetDigitVisibility(bool visible);
    void Hide();

    platform::GameObject* chapterobj_ = nullptr;
    platform::CanvasGroup* group_ = nullptr;
    platform::Image* textImg_ = nullptr;
    platform::Image* digitImg1_ = nullptr;
    platform::Image* digitImg2_ = nullptr;
    platform::GameObject* dash_ = nullptr;
};

}  // namespace bramble
