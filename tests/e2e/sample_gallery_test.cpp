// The sample's CG and replay galleries through the real engine: what is unlocked before and after
// the story by category, the picture view's queue, finger counting and zoom bounds, the SD item
// as an animation, and a replay started from the gallery that ends back in it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/image/character_animation.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "menus/ui_gallery.h"
#include "menus/ui_title.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "script/run_stack.h"
#include "script/script_bramble.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

struct GalleryRun {
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> session;

    GalleryRun(const fs::path& saveDir, bool stayAtTitle) {
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = saveDir.string();
        options.maxFrames = 30000;
        options.choices = {1};
        session = std::make_unique<HeadlessSession>(options, [this](const std::string& l) { lines.push_back(l); });
        session->stayAtTitle = stayAtTitle;
    }
    EngineMain& engine() { return session->engine(); }
    UIFlow& flow() { return *session->objects().uiflow; }
    UIGallery& cg() { return *flow().galleryCg->GetComponent<UIGallery>(); }
    UIGallery& replay() { return *session->objects().gallery; }
    bool Until(const std::function<bool()>& done, int frames = 3000) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            if (auto end = session->Step()) {
                ADD_FAILURE() << "the run ended (" << *end << "): " << session->message();
                return false;
            }
        }
        return done();
    }
    void Frames(int n) { Until([] { return false; }, n); }
    bool AtTitle() {
        return Until([&] { return engine().lateLoadDone() && flow().top() == flow().titleMenu && session->objects().title->Entered(); });
    }
    // The slots' states: "U" unlocked, "L" locked (its frame without a picture), "-" hidden.
    std::string Slots(UIGallery& g) {
        std::string out;
        for (const auto& slot : g.items()) {
            if (!slot.grp->activeSelf()) out += '-';
            else out += slot.unlock ? (slot.pic->sprite ? 'U' : '?') : (slot.pic->sprite ? '!' : 'L');
        }
        return out;
    }
};

class SampleGallery : public ::testing::Test {
protected:
    // One story played to its end in a save folder of its own: the system file then holds what
    // the reader has seen.
    static void SetUpTestSuite() {
        played = fs::temp_directory_path() / ("bramble-e2e-gallery-played-" + std::to_string(::getpid()));
        fs::remove_all(played);
        GalleryRun story(played, false);
        ASSERT_EQ(story.session->Run(), kExitStoryEnded) << story.session->message();
        ASSERT_EQ(story.lines.back(), "— End of the first chapter —");
    }
    static void TearDownTestSuite() { fs::remove_all(played); }
    SampleGallery() : fresh(fs::temp_directory_path() / ("bramble-e2e-gallery-" + std::to_string(::getpid()))) {
        fs::remove_all(fresh);
    }
    ~SampleGallery() override { fs::remove_all(fresh); }

    static inline fs::path played;
    fs::path fresh;
};

struct CategoryCase {
    std::int32_t category;
    std::string before, after;  // the slots of a fresh reader, and after the story
};

TEST_F(SampleGallery, UnlockStatesByCategoryBeforeAndAfterTheStory) {
    // The list: seedlings (mask 1), greenhouse and evening (mask 3), the SD rig (mask 4).
    const std::vector<CategoryCase> cases = {
        {1, "LL-------", "UU-------"}, {2, "L--------", "U--------"}, {3, "L--------", "U--------"},
        {0, "LLL------", "UUU------"}, {5, "---------", "---------"}, {4, "---------", "---------"},
    };
    for (const bool afterStory : {false, true}) {
        GalleryRun run(afterStory ? played : fresh, true);
        ASSERT_TRUE(run.AtTitle());
        run.flow().OpenGalleryCG();
        ASSERT_EQ(run.flow().top(), run.flow().galleryCg);
        UIGallery& g = run.cg();
        EXPECT_EQ(g.category, 1);
        // The definition's tabs choose the first four categories as the reader clicks them.
        platform::GameObject* tabs = run.flow().galleryCg->Find("DefArea/Categories");
        ASSERT_NE(tabs, nullptr);
        for (const auto& [tab, category] : {std::pair{"SD", 3}, std::pair{"Orimi", 2}, std::pair{"Selka", 1}}) {
            tabs->Find(tab)->GetComponent<platform::Toggle>()->Click();
            EXPECT_EQ(g.category, category) << tab;
            EXPECT_FALSE(tabs->Find(tab)->GetComponent<platform::Toggle>()->interactable()) << tab;
        }
        for (const CategoryCase& c : cases) {
            g.CharTabClick(c.category);
            EXPECT_EQ(run.Slots(g), afterStory ? c.after : c.before) << "category " << c.category << (afterStory ? " after" : " before");
        }
        // An unlocked thumbnail is laid out at the slot's width, at its own aspect.
        if (afterStory) {
            g.CharTabClick(1);
            const platform::Vector2 size = g.items()[0].pic->gameObject().rectTransform()->sizeDelta();
            EXPECT_FLOAT_EQ(size.x, 320.0f);
            EXPECT_FLOAT_EQ(size.y, 180.0f);
        }
        // The replay gallery takes the CG gallery's place through its button: the rain's scene,
        // unlocked by the story. Its back button leaves for the title.
        const std::size_t depth = run.flow().depth();
        run.flow().galleryCg->Find("DefArea/gallery_replay")->GetComponent<platform::Button>()->Click();
        ASSERT_EQ(run.flow().top(), run.flow().galleryReplay);
        EXPECT_EQ(run.flow().depth(), depth);
        EXPECT_EQ(run.Slots(run.replay()), afterStory ? "U--------" : "L--------");
        // A locked slot does not open.
        if (!afterStory) {
            run.replay().EntryClick(*run.replay().items()[0].grp);
            EXPECT_FALSE(run.replay().replayStarted());
            EXPECT_EQ(run.flow().top(), run.flow().galleryReplay);
        }
        run.flow().galleryReplay->Find("DefArea/back")->GetComponent<platform::Button>()->Click();
        EXPECT_EQ(run.flow().top(), run.flow().titleMenu);
    }
}

TEST_F(SampleGallery, ThePictureViewShowsTheSeenPicturesAndCountsHeldFingers) {
    GalleryRun run(played, true);
    ASSERT_TRUE(run.AtTitle());
    run.flow().OpenGalleryCG();
    UIGallery& g = run.cg();
    g.CharTabClick(1);
    // The greenhouse item: its two pictures, both seen in the story, one after another.
    g.EntryClick(*g.items()[1].grp);
    ASSERT_EQ(run.flow().top(), g.imgviewgrp);
    ASSERT_TRUE(g.idatacg());
    EXPECT_NE(g.idatacg()->fn.find("greenhouse"), std::string::npos) << g.idatacg()->fn;
    EXPECT_EQ(g.imgqueue().size(), 1u);
    const std::shared_ptr<ImageData> first = g.idatacg();
    EXPECT_EQ(first->refCount, 1);
    platform::GameObject* picture = g.imgviewobj();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetComponent<platform::Image>()->sprite, g.idatacg()->sprite);
    EXPECT_FLOAT_EQ(picture->rectTransform()->anchoredPosition().y, 0.0f);  // 1080 lines tall: at the top
    // A pinch: two fingers held, so the next two clicks only count them down; the third goes on.
    auto& view = *g.imgviewgrp->GetComponent<ImageView>();
    view.Touches({{100.0f, 500.0f}, {100.0f, 500.0f}});  // no distance yet: it waits
    view.Touches({{100.0f, 500.0f}, {300.0f, 500.0f}});
    view.Touches({{100.0f, 500.0f}, {900.0f, 500.0f}});  // four times apart: bound by 1 and the fit
    EXPECT_TRUE(std::isfinite(picture->transform().localScale().y));
    EXPECT_FLOAT_EQ(picture->transform().localScale().y, 1.0f);
    view.Touches({});
    g.ViewClick();
    g.ViewClick();
    EXPECT_EQ(g.imgqueue().size(), 1u) << "the clicks ending a pinch do not advance";
    g.ViewClick();
    EXPECT_TRUE(g.imgqueue().empty());
    EXPECT_EQ(first->refCount, 0) << "the view gives back the one reference it took";
    ASSERT_TRUE(g.idatacg());
    EXPECT_NE(g.idatacg()->fn.find("evening"), std::string::npos) << g.idatacg()->fn;
    // A drag holds one finger: one click counts it down; the next ends the queue and the view.
    g.OnDragImage(platform::Vector2(0.0f, 30.0f));
    g.ViewClick();
    EXPECT_EQ(run.flow().top(), g.imgviewgrp);
    g.ViewClick();
    EXPECT_EQ(run.flow().top(), run.flow().galleryCg);
    EXPECT_FALSE(g.idatacg());
    // Back to the title: the thumbnails go, the title shows again.
    run.flow().ReturnScreen(false);
    EXPECT_EQ(run.flow().top(), run.flow().titleMenu);
}

TEST_F(SampleGallery, AnSDItemPlaysAsAnAnimationUnderEveryTab) {
    GalleryRun run(played, true);
    ASSERT_TRUE(run.AtTitle());
    run.flow().OpenGalleryCG();
    UIGallery& g = run.cg();
    for (const std::int32_t tab : {UIGallery::SDCategory, 0}) {
        g.CharTabClick(tab);
        const std::size_t slot = tab == 0 ? 2 : 0;
        ASSERT_TRUE(g.items()[slot].unlock) << tab;
        g.EntryClick(*g.items()[slot].grp);
        ASSERT_EQ(run.flow().top(), g.animviewgrp) << tab;
        ImageObj& layer = *run.engine().chars[0];
        ASSERT_TRUE(layer.anim) << tab;
        EXPECT_EQ(layer.anim->animName(), "mira");
        EXPECT_EQ(layer.anim->diff(), 0);
        run.Frames(2);
        g.ViewClick();
        EXPECT_EQ(layer.anim->diff(), 1);
        g.ViewClick();
        EXPECT_EQ(layer.anim->diff(), 2);
        g.ViewClick();  // no variant left: the viewer closes and the layer goes
        EXPECT_EQ(run.flow().top(), run.flow().galleryCg) << tab;
        EXPECT_FALSE(layer.anim);
    }
    // The back action closes the viewer too: the animation goes and the gallery shows again.
    g.EntryClick(*g.items()[2].grp);
    ASSERT_EQ(run.flow().top(), g.animviewgrp);
    EXPECT_FLOAT_EQ(run.flow().galleryCg->GetComponent<platform::CanvasGroup>()->alpha, 0.0f);
    run.flow().ReturnScreen(true);
    run.Frames(1);
    EXPECT_FALSE(run.engine().chars[0]->anim);
    EXPECT_FLOAT_EQ(run.flow().galleryCg->GetComponent<platform::CanvasGroup>()->alpha, 1.0f);
}

TEST_F(SampleGallery, AReplayRunsAsARunOfItsOwnAndEndsBackInTheGallery) {
    GalleryRun run(played, true);
    ASSERT_TRUE(run.AtTitle());
    run.flow().OpenGalleryReplay(false, UIFlow::TransitionType::none);
    UIGallery& g = run.replay();
    // A label the script does not hold starts nothing and leaves the run stack as it was.
    const auto stackBefore = run.engine().runstack->context();
    const std::string scriptBefore = run.engine().actscr->scrName;
    EXPECT_FALSE(UIGallery::host()->StartReplay("no_such_scene"));
    EXPECT_EQ(run.engine().runstack->context(), stackBefore);
    EXPECT_EQ(run.engine().actscr->scrName, scriptBefore);
    EXPECT_EQ(run.flow().top(), run.flow().galleryReplay);

    const std::size_t linesBefore = run.lines.size();
    g.EntryClick(*g.items()[0].grp);
    EXPECT_TRUE(g.replayStarted());
    EXPECT_EQ(run.engine().actscr->scrName, "replay");
    EXPECT_EQ(run.engine().actscr->lines[static_cast<std::size_t>(run.engine().actscr->scrCurLine)], "rain_replay:");
    // After two seconds the scene plays alone, without saves.
    ASSERT_TRUE(run.Until([&] { return run.flow().mode == UIFlow::RunState::game; }, 400));
    EXPECT_TRUE(run.engine().scriptRunSingle);
    ASSERT_TRUE(run.Until([&] { return run.flow().mode == UIFlow::RunState::title; }, 6000));
    const std::vector<std::string> shown(run.lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), run.lines.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Rain had drummed on the glass roof of the old greenhouse since dawn.",
                                                "Mina and Tomas carried the young plants to the shed, one tray at a time."}));
    // The end of the run: back in the replay gallery over the title, ready for another.
    run.Frames(5);
    EXPECT_EQ(run.flow().top(), run.flow().galleryReplay);
    EXPECT_FALSE(g.replayStarted());
    EXPECT_EQ(run.Slots(g), "U--------");
}

TEST(GalleryRules, CategoriesSlotsAndPadSteps) {
    struct Case {
        const char* mask;
        std::int32_t category;
        bool allAges, cg, replay;
    };
    const std::vector<Case> cases = {
        {"1", 1, false, true, false}, {"2", 1, false, false, true}, {"2", 2, false, true, false},
        {"-2", 2, false, true, false}, {"-2", 2, true, false, false}, {"-2", 1, false, false, true},
        {"0", 5, false, true, false}, {"0", 0, false, true, false}, {"4", 3, false, true, false},
        {"8", 4, false, true, false}, {"8", 3, false, false, true},  {"3", 0, true, true, true},    {"1", 0, false, true, true},
        {"0", 1, false, false, false}, {"4", 2, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIGallery::InCategory(UIGallery::GalleryMode::cg, c.mask, c.category, c.allAges), c.cg)
            << c.mask << " under " << c.category;
        EXPECT_EQ(UIGallery::InCategory(UIGallery::GalleryMode::replay, c.mask, c.category, c.allAges), c.replay)
            << c.mask << " under " << c.category;
    }
    EXPECT_THROW(UIGallery::InCategory(UIGallery::GalleryMode::cg, "x1", 1, false), FormatError);
    EXPECT_THROW(UIGallery::InCategory(UIGallery::GalleryMode::cg, "", 1, false), FormatError);
    // Slot numbers after the first two characters of the name, only 0 to 8.
    EXPECT_EQ(UIGallery::SlotIndex("cg4"), 4u);
    EXPECT_EQ(UIGallery::SlotIndex("cg0"), 0u);
    for (const char* bad : {"cg", "cg9", "cg-1", "cgx", "c", ""}) EXPECT_FALSE(UIGallery::SlotIndex(bad)) << bad;
    // Pad X: six CG categories round; three replay ones, 0 going to 2 in the all-ages build.
    EXPECT_EQ(UIGallery::NextCategory(UIGallery::GalleryMode::cg, 5, false), 0);
    EXPECT_EQ(UIGallery::NextCategory(UIGallery::GalleryMode::cg, 2, true), 3);
    EXPECT_EQ(UIGallery::NextCategory(UIGallery::GalleryMode::replay, 2, false), 0);
    EXPECT_EQ(UIGallery::NextCategory(UIGallery::GalleryMode::replay, 0, false), 1);
    EXPECT_EQ(UIGallery::NextCategory(UIGallery::GalleryMode::replay, 0, true), 2);
}

TEST(GalleryRules, PinchZoomIsBoundInUIUnits) {
    struct Case {
        float distance, startDistance, startScale;
        platform::Vector2 picture, area;
        float scale;
    };
    const platform::Vector2 frame{1920.0f, 1080.0f};
    const std::vector<Case> cases = {
        // A hi-res picture at half scale: up to its own pixels, down to the fit.
        {400.0f, 200.0f, 0.5f, {3840.0f, 2160.0f}, frame, 1.0f},
        {300.0f, 200.0f, 0.5f, {3840.0f, 2160.0f}, frame, 0.75f},
        {100.0f, 200.0f, 0.5f, {3840.0f, 2160.0f}, frame, 0.5f},
        // The bound is the UI area's, whatever the window's pixels: a wider area fits wider.
        {100.0f, 200.0f, 0.5f, {3840.0f, 2160.0f}, {2520.0f, 1080.0f}, 0.65625f},
        // A picture smaller than the frame: between 1 and the fit scale, whichever is larger.
        {800.0f, 200.0f, 1.0f, {960.0f, 540.0f}, frame, 2.0f},
        {1000.0f, 200.0f, 1.0f, {960.0f, 540.0f}, frame, 2.0f},
        {100.0f, 200.0f, 1.0f, {960.0f, 540.0f}, frame, 1.0f},
        // Fingers that started at one point keep the scale as it was.
        {300.0f, 0.0f, 0.5f, {3840.0f, 2160.0f}, frame, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ImageView::PinchScale(c.distance, c.startDistance, c.startScale, c.picture, c.area), c.scale)
            << c.distance << "/" << c.startDistance;
    // A picture shorter than the frame is centred; a taller one keeps y within its overhang.
    EXPECT_FLOAT_EQ(ImageView::ZoomedY(540.0f, 300.0f), -270.0f);
    EXPECT_FLOAT_EQ(ImageView::ZoomedY(2160.0f, 5000.0f), 1080.0f);
    EXPECT_FLOAT_EQ(ImageView::ZoomedY(2160.0f, -20.0f), 0.0f);
}

}  // namespace
}  // namespace bramble
