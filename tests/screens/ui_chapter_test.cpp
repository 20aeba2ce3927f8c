/*
 * Drives the chapter card in a small hand-built scene and checks which pictures it shows for a
 * name, how the pictures are loaded, and when the card fades in and out. The fixture steps its own
 * animator list in frames of 1/60 s, so a fade moves only when a test asks for frames. ShowChapter
 * and the hide calls are static and take no card, so a scene has to exist before them; the last
 * test makes the same calls with no card alive. A refused name must not throw: it leaves a log
 * line and a hidden card.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "core/log.h"
#include "media/image/animator.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "screens/ui_chapter.h"

namespace bramble {
namespace {

class ChapterScene {
public:
    ChapterScene() {
        // Set before the card exists, so that the fades it starts land in the list that Frames
        // steps.
        AnimatorList::SetCurrent(&anim);
        // The component is given no pointers to its parts, so the object names and the nesting
        // built here have to match what UIChapter looks for.
        platform::GameObject& card = scene.CreateUIObject("ChapterCard");
        platform::GameObject& obj = scene.CreateUIObject("chapterobj", &card);
        obj.AddComponent<platform::CanvasGroup>();
        for (const char* part : {"chapter", "digit1", "dash", "digit2"})
            scene.CreateUIObject(part, &obj).AddComponent<platform::Image>();
        chapter = &card.AddComponent<UIChapter>();
        for (const char* n : {"text", "pre", "pro", "epi", "after"}) sprites.push_back(Sprite(n));
        chapter->ChapterText = sprites[0];
        chapter->Prestory = sprites[1];
        chapter->Prologue = sprites[2];
        chapter->Epilogue = sprites[3];
        chapter->AfterStory = sprites[4];
        // Only the digits 0 to 4 get a picture, which is why "3-4-1" can be shown below and "1-9"
        // cannot.
        for (int d = 0; d < 5; ++d) chapter->Digits.push_back(Sprite(std::to_string(d)));
        chapter->Start();
    }
    // The members are destroyed after this body has run, so the global pointer is cleared while
    // anim still exists and never dangles into the next test.
    ~ChapterScene() { AnimatorList::SetCurrent(nullptr); }

    // The name is ignored and each call makes a new object. The tests compare pointers, so two
    // sprites with equal content still count as different pictures.
    static std::shared_ptr<platform::Sprite> Sprite(const std::string&) {
        return platform::Sprite::Whole(std::make_shared<platform::Texture>(4, 4));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) anim.Process(1.0f / 60.0f);
    }
    float alpha() const { return chapter->chapterobj()->GetComponent<platform::CanvasGroup>()->alpha; }

    platform::Scene scene;
    AnimatorList anim;
    // Points at a component that lives in the scene's card object; the fixture does not own it.
    UIChapter* chapter = nullptr;
    std::vector<std::shared_ptr<platform::Sprite>> sprites;
};

TEST(UIChapter, NamesShowDigitsOrTheSpecialPicture) {
    struct Case {
        const char* name;
        std::string chapter;
        bool shows;
        int textSprite;  // index into sprites for the "chapter" image, -1 when not shown
        int d1, d2;      // digit pictures, -1 when the digits are hidden
    };
    const Case cases[] = {
        {"numbered", "1-2", true, 0, 1, 2},
        {"a third number is read but not shown", "3-4-1", true, 0, 3, 4},
        {"after-story (its first part is no number)", "after-story", true, 4, -1, -1},
        {"after_story", "after_story", true, 4, -1, -1},
        {"prologue", "prologue", true, 2, -1, -1},
        {"epilogue", "epilogue", true, 3, -1, -1},
        {"prestory", "Lunet's_story", true, 1, -1, -1},
        {"names are case-sensitive", "Prologue", false, -1, -1, -1},
        {"unknown", "interlude", false, -1, -1, -1},
        {"empty", "", false, -1, -1, -1},
        {"a single number", "7", false, -1, -1, -1},
        {"a number past 32 bits", "99999999999-1", false, -1, -1, -1},
        {"a digit past the digit pictures", "1-9", false, -1, -1, -1},
        {"a negative digit", "1--2", false, -1, -1, -1},
    };
    // Each name gets a fresh scene, so a picture or a visible state left by one case cannot make
    // the next one pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChapterScene s;
        log::Capture cap;
        EXPECT_NO_THROW(UIChapter::ShowChapter(c.chapter));
        // 20 frames are 0.33 s, enough for the fade-in to finish.
        s.Frames(20);
        EXPECT_EQ(s.chapter->Visible(), c.shows);
        // The log has to mention the card exactly when the name is refused: a line for a shown
        // card fails here, and so does a silent refusal.
        EXPECT_EQ(cap.contains("chapter card"), !c.shows) << cap.text();
        if (!c.shows) continue;
        EXPECT_EQ(s.chapter->textImg()->sprite, s.sprites[static_cast<std::size_t>(c.textSprite)]);
        // The dash and the digits go together. For "1-2" all are active, while for "prologue" d1
        // is -1 and both checked objects must be inactive.
        const bool digits = c.d1 >= 0;
        EXPECT_EQ(s.chapter->dash()->activeSelf(), digits);
        EXPECT_EQ(s.chapter->digitImg1()->gameObject().activeSelf(), digits);
        if (digits) {
            EXPECT_EQ(s.chapter->digitImg1()->sprite, s.chapter->Digits[static_cast<std::size_t>(c.d1)]);
            EXPECT_EQ(s.chapter->digitImg2()->sprite, s.chapter->Digits[static_cast<std::size_t>(c.d2)]);
        }
    }
}

// The loader is handed in as a function, so the test decides which files exist and can record
// every name asked for.
TEST(UIChapter, PicturesLoadByNameAndDigitsStopAtTheFirstGap) {
    ChapterScene s;
    // Files for the word, the prologue and the digits 0..3 only ("chapter/4" is missing).
    std::map<std::string, std::shared_ptr<platform::Sprite>> files;
    for (const char* n : {"chapter/chapter", "chapter/prologue", "chapter/0", "chapter/1", "chapter/2", "chapter/3",
                          "chapter/5"})
        files[n] = ChapterScene::Sprite(n);
    std::vector<std::string> asked;
    s.chapter->LoadPictures([&](const std::string& name) -> std::shared_ptr<platform::Sprite> {
        asked.push_back(name);
        // Uses find and not operator[], which would insert an empty entry for each missing name.
        auto it = files.find(name);
        return it == files.end() ? nullptr : it->second;
    });
    EXPECT_EQ(s.chapter->ChapterText, files["chapter/chapter"]);
    EXPECT_EQ(s.chapter->Prologue, files["chapter/prologue"]);
    EXPECT_EQ(s.chapter->Epilogue, nullptr);
    // 0 to 3 are found and 4 is missing, so four pictures stay. The loop has to stop there: if it
    // went on to 5, that picture would sit at index 4 and be shown for the digit 4.
    ASSERT_EQ(s.chapter->Digits.size(), 4u);
    EXPECT_EQ(s.chapter->Digits[3], files["chapter/3"]);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "chapter/5"), 0);

    // A numbered card with the loaded digits shows; a digit past them is refused.
    log::Capture cap;
    UIChapter::ShowChapter("2-3");
    s.Frames(20);
    EXPECT_TRUE(s.chapter->Visible());
    EXPECT_EQ(s.chapter->digitImg1()->sprite, files["chapter/2"]);
    EXPECT_EQ(s.chapter->digitImg2()->sprite, files["chapter/3"]);
    EXPECT_EQ(s.chapter->textImg()->sprite, files["chapter/chapter"]);
    // The card is still up from "2-3" when the refused name arrives, and it must be gone at once,
    // with no frames in between.
    UIChapter::ShowChapter("1-5");
    EXPECT_TRUE(cap.contains("no picture for a digit")) << cap.text();
    EXPECT_FALSE(s.chapter->Visible());
}

TEST(UIChapter, FadesInStaysAndFadesOut) {
    ChapterScene s;
    // Two seconds are 120 frames, the number the frame counts below are built around.
    s.chapter->displayTime = 2;
    UIChapter::ShowChapter("1-2");
    EXPECT_FLOAT_EQ(s.alpha(), 0.0f);
    s.Frames(20);
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
    // Shown again while shown: stays, and its display time starts again.
    s.Frames(60);
    UIChapter::ShowChapter("2-3");
    s.Frames(20);
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
    // This is 190 frames after the first show, about 3.2 s, so the card would be gone by now if
    // the second show had not restarted its time.
    s.Frames(90);  // 1.8 s after the second show
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
    // 150 frames, or 2.5 s, after the second show: the two seconds and the fade-out are both over.
    s.Frames(40);
    EXPECT_FALSE(s.chapter->Visible());

    // The text window's fade-out fades it now, unless a script jump is pending.
    UIChapter::ShowChapter("1-2");
    s.Frames(20);
    bool jumping = true;
    // The lambda captures the local by reference, so changing jumping later changes the answer
    // without setting the hook again.
    s.chapter->jumpPending = [&] { return jumping; };
    UIChapter::HideChapter();
    s.Frames(20);
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
    jumping = false;
    UIChapter::HideChapter();
    s.Frames(20);
    EXPECT_FALSE(s.chapter->Visible());

    UIChapter::ShowChapter("1-2");
    s.Frames(20);
    UIChapter::HideChapterInstant();
    EXPECT_FALSE(s.chapter->Visible());
}

TEST(UIChapter, NoCardNoShow) {
    // Tests before this one in the same process had live cards, so this also requires that a
    // destroyed card no longer stays in inst.
    ASSERT_EQ(UIChapter::inst, nullptr);
    EXPECT_NO_THROW(UIChapter::ShowChapter("1-2"));
    EXPECT_NO_THROW(UIChapter::HideChapter());
}

}  // namespace
}  // namespace bramble
