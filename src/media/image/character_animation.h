#pragma once

// The binding of an animated character of the character animation kit to an image layer: it
// borrows a prepared player from the asset cache, hangs it under the layer's group, passes the
// language and the expression ("diff") as kit variables, optionally maps the character into a
// clipped texture, and holds the story until the character's data has loaded when asked to. Its
// state text lets a backlog record restore it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "media/assets/asset_cache.h"
#include "platform/anim_kit.h"
#include "platform/scene.h"

namespace bramble {

class ImageObj;

class CharacterAnimation {
public:
    using Animation = AssetCache::CharacterAnimation::Animation;

    // What the binding asks of the engine; every hook may be left empty.
    struct Hooks {
        // The interpreter's current line (a new animation is registered as used there).
        std::function<std::int32_t()> currentLine;
        // The engine language (en 0, jp 1, cn 2, tc 3).
        std::function<std::int32_t()> language;
        // Marks an animation as seen (the unlock library).
        std::function<void(std::string_view)> unlock;
        // Continues the story as the engine's own click would.
        std::function<void()> clickADV;
    };
    static Hooks& hooks();

    static constexpr std::array<std::string_view, 4> languageOrder = {"jp", "en", "cn", "tc"};

    // Finishes a load: waits for the request, gives its rig to the player, sets the variables
    // (the diff of the binding at that moment), and when the story waits clears the wait and
    // continues it once. An abandoned or failed load clears the wait too.
    class ImageLoader final : public platform::Component {
    public:
        void CoLoad(std::shared_ptr<platform::AnimDataRequest> request, std::shared_ptr<std::int32_t> diff,
                    std::int32_t langNum, bool wait);
        void Update() override;
        void OnDestroy() override;
        bool pending() const { return request_ != nullptr; }
        // Hands the request back (the load is abandoned; the wait it held is cleared).
        std::shared_ptr<platform::AnimDataRequest> Abandon();

    private:
        void Finish();
        std::shared_ptr<platform::AnimDataRequest> request_;
        std::shared_ptr<std::int32_t> diff_ = std::make_shared<std::int32_t>(0);
        std::int32_t langNum_ = 0;
        bool wait_ = false;
    };

    CharacterAnimation(ImageObj& objs, std::string animName, std::int32_t diff, bool clip, bool wait);
    // A binding holding no character.
    CharacterAnimation() = default;
    // Destroy().
    ~CharacterAnimation();
    CharacterAnimation(const CharacterAnimation&) = delete;
    CharacterAnimation& operator=(const CharacterAnimation&) = delete;

    // Borrows the cache's player for the name and places it under the layer.
    static std::unique_ptr<Animation> GetPlayer(ImageObj& objs, const std::string& animName, std::int32_t diff,
                                                bool clip, bool wait, const std::shared_ptr<std::int32_t>& diffCell);

    void SetDiff(std::int32_t diff, float time);
    void SetGrayscale(float value);
    float Alpha() const;
    void SetAlpha(float alpha);
    // Gives the player back to the cache (harmless when called again).
    void Destroy();

    // "ani," + name + U+000E + diff.
    std::string Export() const;
    // Binds the character of a state text to the layer (clipped, not waiting). std::invalid_argument
    // for a text without the "ani," mark or a name that is no plain animation name; FormatError
    // for a diff that is no integer.
    static void Import(ImageObj& objs, std::string_view data);
    static std::int32_t LanguageNumber();

    static bool WaitForLoad() { return waitForLoad_; }
    static void SetWaitForLoad(bool wait) { waitForLoad_ = wait; }
    static void ResetForTests() {
        waitForLoad_ = false;
        hooks() = {};
    }

    const std::string& animName() const { return animName_; }
    std::int32_t diff() const { return *diff_; }
    platform::AnimPlayer* player() const { return cacheEntry_ ? cacheEntry_->Player.get() : nullptr; }

private:
    std::string animName_;
    std::shared_ptr<std::int32_t> diff_ = std::make_shared<std::int32_t>(0);
    std::unique_ptr<Animation> cacheEntry_;
    static inline bool waitForLoad_ = false;
};

}  // namespace bramble
