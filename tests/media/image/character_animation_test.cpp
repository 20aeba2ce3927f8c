// The character animation binding: the player it borrows and where it puts it, the kit
// variables, waiting for the data, colour and grayscale, and the state text.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/error.h"
#include "media/assets/asset_cache.h"
#include "media/image/character_animation.h"
#include "media/image/image_obj.h"
#include "platform/anim_kit.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace bramble {
namespace {

// Builds the object tree the layer is constructed over: group, then rbase, then body, each parent
// made before its child. The group is what a borrowed player later hangs under.
platform::GameObject& LayerGroup(platform::Scene& scene) {
    platform::GameObject& group = scene.CreateObject("ch3");
    platform::GameObject& rbase = scene.CreateObject("rbase", &group);
    scene.CreateObject("body", &rbase);
    return group;
}

// A rig with a body and one mouth per expression (diff 0 to 3).
std::vector<std::uint8_t> FaceRig() {
    platform::AnimRigData rig;
    // One 2 x 2 picture shared by the parts: 4 pixels of 4 bytes make the 16 bytes, all set to
    // 200.
    rig.pictures.push_back({2, 2, std::vector<std::uint8_t>(16, 200)});
    rig.parts.push_back({"body", 0, -1, 0.5f, 0.5f, "", 0, {{0, 0, 0, 0, 1, 1, 1}, {1, 0, 10, 0, 1, 1, 1}}});
    // The four mouths differ only in name and in the value of "diff" at which they show, so a test
    // can tell the current expression from which mouth is active.
    for (int d = 0; d < 4; ++d)
        rig.parts.push_back({"mouth" + std::to_string(d), 0, 0, 0.5f, 0.5f, "diff", d, {}});
    return rig.Write();
}

// Binds characters to one layer while the test decides when their data may arrive. Close holds the
// reader back, Bind starts a request, Open releases it, and RunUntilLoaded drives frames until the
// result has been handed over. The hooks record unlocks and story clicks instead of acting on
// them.
class CharacterAnimationTest : public ::testing::Test {
protected:
    CharacterAnimationTest() : layer(LayerGroup(scene), true) {
        AssetCache::ResetStatics();
        CharacterAnimation::ResetForTests();
        cache = std::make_unique<AssetCache>(&scene);
        platform::AnimKit::SetReader([this](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
            std::unique_lock lock(mutex);
            // The reader blocks here while the gate is closed, which keeps a load pending for as
            // long as a test needs.
            cv.wait(lock, [&] { return open; });
            if (path == "anim/girl.bytes" || path == "anim/boy.bytes") return rig;
            // Names other than girl and boy have no data, which is how a test gets a failed load.
            return std::nullopt;
        });
        auto& h = CharacterAnimation::hooks();
        h.currentLine = [] { return 7; };
        h.language = [this] { return language; };
        h.unlock = [this](std::string_view n) { unlocked.emplace_back(n); };
        h.clickADV = [this] { ++clicks; };
        layer.SetActive(true);
    }
    ~CharacterAnimationTest() override {
        // The gate opens first, since a reader still waiting on it could not finish. The binding
        // then goes before the cache its player was borrowed from, and the statics are reset last,
        // for the next test.
        Open();
        layer.anim.reset();
        cache.reset();
        platform::AnimKit::ResetStatics();
        CharacterAnimation::ResetForTests();
        AssetCache::ResetStatics();
    }
    void Close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        // Notified after the lock is released, so a woken reader can take the mutex at once.
        cv.notify_all();
    }
    // Frames until the binding's data has been handed over (bounded).
    void RunUntilLoaded() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            scene.RunUpdates();
            scene.DestroyPending();
            auto* p = layer.anim ? layer.anim->player() : nullptr;
            // The loader component leaves the player when its request ends, with data or without,
            // so this also returns after a failed load. Tests that care check loaded() themselves.
            if (p && p->gameObject().GetComponent<CharacterAnimation::ImageLoader>() == nullptr) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the character's data never arrived";
    }
    void Bind(const std::string& name, std::int32_t diff, bool clip, bool wait) {
        // The new binding is constructed while layer.anim still holds the old one; the assignment
        // destroys the old one afterwards.
        layer.anim = std::make_unique<CharacterAnimation>(layer, name, diff, clip, wait);
    }
    // Counts the objects parked under the cache's root. A player in use hangs under the layer's
    // group and is not among them.
    std::size_t CachedObjects() { return cache->animationRoot()->childCount(); }

    // What the reader thread of a request reads outlives the scene (whose loaders hold the
    // requests until they go).
    std::vector<std::uint8_t> rig = FaceRig();
    std::mutex mutex;
    std::condition_variable cv;
    bool open = true;
    // Members are destroyed in reverse order, so the layer and the cache, declared after the scene
    // they use, go before it.
    platform::Scene scene;
    ImageObj layer;
    std::unique_ptr<AssetCache> cache;
    std::int32_t language = 1;  // jp
    std::vector<std::string> unlocked;
    int clicks = 0;
};

TEST_F(CharacterAnimationTest, TheLanguageNumberFollowsTheKitsOrder) {
    // Pairs of engine number and kit number: the first two languages change places, the others
    // keep theirs.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}};  // en jp cn tc
    for (const auto& [engineLanguage, kit] : cases) {
        language = engineLanguage;
        EXPECT_EQ(CharacterAnimation::LanguageNumber(), kit) << engineLanguage;
    }
}

TEST_F(CharacterAnimationTest, TheBorrowedPlayerHangsUnderTheLayerWithItsVariables) {
    language = 0;
    Bind("girl", 2, true, false);
    RunUntilLoaded();
    platform::AnimPlayer* p = layer.anim->player();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->gameObject().parent(), &layer.group);
    EXPECT_EQ(p->gameObject().layer(), 8);
    EXPECT_EQ(p->gameObject().transform().localPosition(), platform::Vector3(0, 0, -0.1f));
    EXPECT_EQ(p->vertexColor(), platform::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_TRUE(p->fixedScale);
    EXPECT_TRUE(p->renderToTexture && p->clip);
    EXPECT_EQ(p->textureWidth, 2048);
    EXPECT_EQ(p->textureHeight, 1024);
    EXPECT_EQ(p->clipRect, platform::Rect(-750, -450, 1500, 900));
    EXPECT_EQ(p->GetVariable("language"), 1.0f);
    EXPECT_EQ(p->GetVariable("diff"), 2.0f);
    EXPECT_EQ(unlocked, std::vector<std::string>{"girl"});
    // Registered as used at the current line.
    EXPECT_EQ(cache->FiledLines(), (std::vector<std::pair<std::int32_t, std::string>>{{7, "girl"}}));
    // Only the part of the current expression shows.
    ASSERT_TRUE(p->loaded());
    for (int d = 0; d < 4; ++d) {
        const platform::GameObject* mouth = p->gameObject().child(0)->Find("mouth" + std::to_string(d));
        ASSERT_NE(mouth, nullptr);
        EXPECT_EQ(mouth->activeSelf(), d == 2) << d;
    }
    layer.anim->SetDiff(3, 0.0f);
    EXPECT_EQ(p->GetVariable("diff"), 3.0f);
    layer.anim->SetGrayscale(0.4f);
    EXPECT_FLOAT_EQ(p->grayscale(), 0.4f);
    layer.anim->SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(layer.anim->Alpha(), 0.25f);
    // Clipped, the character is drawn through its texture: the quad showing it fades, the parts
    // inside it stay whole.
    ASSERT_NE(p->textureQuad(), nullptr);
    EXPECT_FLOAT_EQ(p->textureQuad()->GetComponent<platform::SpriteRenderer>()->color.a, 0.25f);
    EXPECT_FLOAT_EQ(p->gameObject().child(0)->GetComponent<platform::SpriteRenderer>()->color.a, 1.0f);
}

TEST_F(CharacterAnimationTest, AWaitingBindHoldsTheStoryUntilTheDataLoadsThenContinuesItOnce) {
    // Closed before the bind, so the request cannot finish before the waiting state has been
    // checked.
    Close();
    Bind("girl", 1, false, true);
    EXPECT_TRUE(CharacterAnimation::WaitForLoad());
    scene.RunUpdates();
    EXPECT_TRUE(CharacterAnimation::WaitForLoad());
    // An expression set while the data loads is the one the character gets.
    layer.anim->SetDiff(3, 0.0f);
    Open();
    RunUntilLoaded();
    EXPECT_FALSE(CharacterAnimation::WaitForLoad());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(layer.anim->player()->GetVariable("diff"), 3.0f);
    // Further frames must not click again: the story is continued once per wait.
    for (int i = 0; i < 3; ++i) scene.RunUpdates();
    EXPECT_EQ(clicks, 1);
}

TEST_F(CharacterAnimationTest, AFailedOrAbandonedLoadNeverLeavesTheStoryWaiting) {
    Close();
    Bind("nobody", 0, false, true);
    EXPECT_TRUE(CharacterAnimation::WaitForLoad());
    Open();
    // The reader returns nothing for this name. The loader still goes, which ends the wait and
    // clicks once, but the player stays unloaded.
    RunUntilLoaded();
    EXPECT_FALSE(CharacterAnimation::WaitForLoad());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(layer.anim->player()->loaded());

    // Hidden while loading: the wait goes, and the player returns with its load still open.
    Close();
    Bind("girl", 0, false, true);
    EXPECT_TRUE(CharacterAnimation::WaitForLoad());
    // Deactivating the layer drops its binding, and the wait with it, although the reader is still
    // blocked.
    layer.SetActive(false);
    EXPECT_EQ(layer.anim, nullptr);
    EXPECT_FALSE(CharacterAnimation::WaitForLoad());
    std::shared_ptr<AssetCache::CharacterAnimation> entry;
    ASSERT_TRUE(cache->TryGetAsset("girl", entry));
    EXPECT_TRUE(entry->hasRecord());
    Open();
    // The next bind finishes that load.
    layer.SetActive(true);
    Bind("girl", 1, false, false);
    RunUntilLoaded();
    EXPECT_TRUE(layer.anim->player()->loaded());
    EXPECT_EQ(layer.anim->player()->GetVariable("diff"), 1.0f);
}

TEST_F(CharacterAnimationTest, RebindingGivesThePreviousPlayerBack) {
    // Ten binds alternate between two names, so players that were not given back and reused would
    // pile up.
    for (int i = 0; i < 10; ++i) {
        Bind(i % 2 ? "girl" : "boy", i, false, false);
        RunUntilLoaded();
    }
    scene.DestroyPending();
    EXPECT_LE(CachedObjects(), 2u);
    // Importing on a bound layer returns its player first too.
    CharacterAnimation::Import(layer, layer.anim->Export());
    CharacterAnimation::Import(layer, layer.anim->Export());
    scene.DestroyPending();
    EXPECT_LE(CachedObjects(), 2u);
}

TEST_F(CharacterAnimationTest, TheStateTextRoundTrips) {
    Bind("girl", 3, false, false);
    const std::string text = layer.anim->Export();
    EXPECT_EQ(text, std::string("ani,girl") + '\x0E' + "3");
    // Switching the layer off and on clears the binding, so what follows comes from the text
    // alone.
    layer.SetActive(false);
    layer.SetActive(true);
    CharacterAnimation::Import(layer, text);
    ASSERT_NE(layer.anim, nullptr);
    EXPECT_EQ(layer.anim->animName(), "girl");
    EXPECT_EQ(layer.anim->diff(), 3);
    // Bound without clipping above, but a character restored from text is clipped.
    EXPECT_TRUE(layer.anim->player()->clip);
    EXPECT_FALSE(CharacterAnimation::WaitForLoad());

    // The literal is split because a hex escape takes every hex digit after it: "\x0E3" would be
    // read as one character. A wrong prefix and a name that climbs out of its folder give
    // invalid_argument; a bad or missing expression number gives FormatError.
    EXPECT_THROW(CharacterAnimation::Import(layer, "clp,girl\x0E" "3"), std::invalid_argument);
    EXPECT_THROW(CharacterAnimation::Import(layer, "ani,girl\x0E" "x"), FormatError);
    EXPECT_THROW(CharacterAnimation::Import(layer, "ani,girl"), FormatError);
    EXPECT_THROW(CharacterAnimation::Import(layer, "ani,../saves/x\x0E" "1"), std::invalid_argument);
}

}  // namespace
}  // namespace bramble
