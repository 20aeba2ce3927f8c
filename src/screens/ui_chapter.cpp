/*
 * Turns a chapter name into sprites on a fixed set of images and shows or hides them through the
 * alpha of one canvas group. Start has to run first: it finds the child objects and registers the
 * instance that the static calls work on. ShowChapter goes to DoShow, which reads the name, sets
 * the sprites and calls FadeIn; FadeIn queues the fade-in and then, through FadeOut, a fade-out
 * that waits for the display time. HideChapter swaps that waiting fade-out for one without delay,
 * unless a jump is pending, while Hide sets the alpha to 0 with no fade.
 */
#include "screens/ui_chapter.h"

#include <algorithm>
#include <charconv>

#include "core/log.h"
#include "media/image/animator.h"
#include "platform/handle.h"
#include "platform/render.h"

namespace bramble {

namespace {

constexpr float kFadeTime = 0.17f;

platform::Image* ImageOf(platform::GameObject* o) { return o ? o->GetComponent<platform::Image>() : nullptr; }

// Removes every live animator of this id without applying its end state.
void DropAnimator(std::string_view id) {
    AnimatorList* list = AnimatorList::Current();
    if (!list) return;
    for (Animator* a : list->Live())
        if (a->id == id && a->timer) a->timer->active = false;  // so the removal finishes nothing
    list->CancelName(id);
}

enum class PartKind { Number, NotNumber, Overflow };

// The whole part has to be a number: "12" is one, "12a" and a lone "+" are not. from_chars accepts
// no leading "+", so it is stepped over first. `out` means something only when the result is
// Number.
PartKind ParsePart(std::string_view part, std::int32_t& out) {
    if (part.empty()) return PartKind::NotNumber;
    const char* first = part.data();
    const char* last = part.data() + part.size();
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, out);
    if (ec == std::errc::result_out_of_range) return PartKind::Overflow;
    if (ec != std::errc() || ptr != last) return PartKind::NotNumber;
    return PartKind::Number;
}

}  // namespace

UIChapter::~UIChapter() {
    // A card started later may have taken over inst, and its registration must survive the end of
    // this one.
    if (inst == this) inst = nullptr;
}

void UIChapter::Start() {
    inst = this;
    chapterobj_ = gameObject().Find("chapterobj");
    if (chapterobj_) {
        group_ = chapterobj_->GetComponent<platform::CanvasGroup>();
        // Showing and hiding both work on this group's alpha, so a card without a group gets one.
        if (!group_) group_ = &chapterobj_->AddComponent<platform::CanvasGroup>();
        textImg_ = ImageOf(chapterobj_->Find("chapter"));
        digitImg1_ = ImageOf(chapterobj_->Find("digit1"));
        digitImg2_ = ImageOf(chapterobj_->Find("digit2"));
        dash_ = chapterobj_->Find("dash");
    }
    // A group left at another alpha would show the card from the start and make FadeIn skip its
    // fade.
    Hide();
}

void UIChapter::LoadPictures(const PictureLoader& load) {
    ChapterText = load("chapter/chapter");
    Prestory = load("chapter/prestory");
    Prologue = load("chapter/prologue");
    Epilogue = load("chapter/epilogue");
    AfterStory = load("chapter/afterstory");
    Digits.clear();
    for (int d = 0; d < 10; ++d) {
        auto sprite = load("chapter/" + std::to_string(d));
        // DoShow uses the digit itself as the index into Digits, so a gap has to end the list.
        // With picture 3 missing the list holds 0 to 2, and "1-4" is refused instead of showing a
        // wrong digit.
        if (!sprite) break;
        Digits.push_back(std::move(sprite));
    }
}

// Compares the full name, upper and lower case included. "after-story" contains a dash, so DoShow
// first splits it into two parts that are not numbers and then passes the unsplit name here.
std::optional<UIChapter::SpecialChapter> UIChapter::ParseSpecialChapterName(std::string_view name) {
    if (name == "Lunet's_story") return SpecialChapter::Prestory;
    if (name == "prologue") return SpecialChapter::Prologue;
    if (name == "epilogue") return SpecialChapter::Epilogue;
    if (name == "after_story" || name == "after-story") return SpecialChapter::AfterStory;
    return std::nullopt;
}

void UIChapter::ShowChapter(const std::string& chaptername) {
    if (!inst) return;
    // DoShow logs and hides by itself for a name it refuses; the catch is for what is thrown on
    // the way, such as a failed allocation.
    try {
        inst->DoShow(chaptername);
    } catch (const std::exception& e) {
        log::Error("The chapter card for \"" + chaptername + "\" cannot show: " + e.what());
        inst->Hide();
    }
}

// The checks come before the first sprite is set, so a refused name hides the card but leaves its
// old pictures in place. True means that the pictures are set: with a displayTime of 0 FadeIn
// still shows nothing.
bool UIChapter::DoShow(const std::string& chaptername) {
    const auto fail = [&](const std::string& why) {
        log::Error("The chapter card for \"" + chaptername + "\" cannot show: " + why);
        Hide();
        return false;
    };
    std::vector<std::int32_t> numbers;
    bool allNumbers = true;
    std::string_view rest = chaptername;
    // Splits the name at its dashes: "1-2" gives 1 and 2. "1-" gives 1 and an empty part, which is
    // no number, so the name is looked up among the special chapters and fails there.
    while (true) {
        const std::size_t dashAt = rest.find('-');
        std::int32_t v = 0;
        const PartKind kind = ParsePart(rest.substr(0, dashAt), v);
        if (kind == PartKind::Overflow) return fail("a number is too large");
        if (kind == PartKind::NotNumber) allNumbers = false;
        numbers.push_back(v);
        if (dashAt == std::string_view::npos) break;
        rest.remove_prefix(dashAt + 1);
    }
    if (!chapterobj_) return fail("the card has no pictures");
    if (allNumbers) {
        // Parts after the second are not used, so "1-2-3" shows the same card as "1-2".
        if (numbers.size() < 2) return fail("a numbered chapter needs two numbers joined by \"-\"");
        const auto digit = [this](std::int32_t d) -> std::shared_ptr<platform::Sprite> {
            if (d < 0 || static_cast<std::size_t>(d) >= Digits.size()) return nullptr;
            return Digits[static_cast<std::size_t>(d)];
        };
        // Each number must be a single picture's index: with ten digits loaded, "1-12" fails
        // because 12 lies outside the list.
        auto d1 = digit(numbers[0]);
        auto d2 = digit(numbers[1]);
        if (!d1 || !d2) return fail("the card has no picture for a digit");
        if (digitImg1_) digitImg1_->sprite = d1;
        if (digitImg2_) digitImg2_->sprite = d2;
        // One image carries both the word for a numbered chapter and the title of a special one,
        // so its size is set again with each sprite.
        if (textImg_) {
            textImg_->sprite = ChapterText;
            textImg_->SetNativeSize();
        }
        SetDigitVisibility(true);
    } else {
        const auto special = ParseSpecialChapterName(chaptername);
        if (!special) return fail("Unrecognized chapter name " + chaptername);
        std::shared_ptr<platform::Sprite> sprite;
        switch (*special) {
            case SpecialChapter::Prestory: sprite = Prestory; break;
            case SpecialChapter::Prologue: sprite = Prologue; break;
            case SpecialChapter::Epilogue: sprite = Epilogue; break;
            case SpecialChapter::AfterStory: sprite = AfterStory; break;
        }
        if (textImg_) {
            textImg_->sprite = sprite;
            textImg_->SetNativeSize();
        }
        SetDigitVisibility(false);
    }
    FadeIn();
    return true;
}

void UIChapter::SetDigitVisibility(bool visible) {
    if (digitImg1_) digitImg1_->gameObject().SetActive(visible);
    if (digitImg2_) digitImg2_->gameObject().SetActive(visible);
    if (dash_) dash_->SetActive(visible);
}

// A card in the middle of a fade counts as visible.
bool UIChapter::Visible() const { return group_ && group_->alpha != 0.0f; }

void UIChapter::FadeIn() {
    if (displayTime == 0 || !chapterobj_) return;
    // A card that is already visible keeps its alpha and gets only the new pictures and a fresh
    // stay.
    if (!Visible()) {
        auto a = std::make_unique<Animator>(*chapterobj_, "fi_chapter");
        a->InitFade(Animator::GetTime(kFadeTime), true, 1.0f, 1.0f, 0.0f);
        a->uianim = true;
        // If the animator is not queued, nothing would raise the alpha, and FadeOut would then
        // find no visible card to take down.
        if (!QueueAnimator(std::move(a), 0.0f, true, false) && group_) group_->alpha = 1.0f;
    }
    // The wait counts from this call and so includes the fade-in: with 30, the fade-out is due 30
    // seconds from now.
    FadeOut(static_cast<float>(displayTime));
}

void UIChapter::FadeOut(float delaytime) {
    // Only one fade-out may wait. If a second card came 20 seconds after the first, the first
    // one's fade-out would take it down 10 seconds later with a displayTime of 30. Dropping the
    // old one without its end state also keeps the alpha from jumping.
    DropAnimator("fo_chapter");
    if (!chapterobj_) return;
    // A fade-in that was only just queued may still have the alpha at 0, so its animator is looked
    // for too.
    if (!Visible() && !AnimatorExists("fi_chapter")) return;
    // A callback, not a fade: a delayed fade would put its start state on the card at once.
    platform::Handle<platform::CanvasGroup> group(group_);
    // At r = 0.25 a full alpha drops to 0.75. Taking the smaller value means this step never
    // raises the alpha, so a card that is already hidden stays at 0. The handle covers a group
    // destroyed during the wait.
    auto a = MakeCallback("fo_chapter", kFadeTime, [group](float r) {
        if (platform::CanvasGroup* g = group.get()) g->alpha = std::min(g->alpha, 1.0f - r);
    });
    a->uianim = true;
    QueueAnimator(std::move(a), delaytime, true, false);
}

void UIChapter::HideChapter() {
    if (!inst) return;
    // Calling an unset std::function throws, so an unset jumpPending is tested first and counts as
    // no jump.
    if (inst->jumpPending && inst->jumpPending()) return;
    inst->FadeOut(0.0f);
}

void UIChapter::HideChapterInstant() {
    if (inst) inst->Hide();
}

void UIChapter::Hide() {
    if (group_) group_->alpha = 0.0f;
}

}  // namespace bramble
