// The sample story's text window drawn by the OpenGL device: the engine plays the sample headless
// while the GL device (EGL, no window) draws the screen; what the text, the name plate and the
// choice menu add to the picture is measured by drawing the frame with and without them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "ops/script_ops.h"
#include "platform/render_device.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "screens/ui_adv_mode.h"
#include "support/sample_gl_session.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

class TextPixels : public test_support::SampleGlTest {
protected:
    TextPixels() : SampleGlTest(960, 540, "text_pixels") {}

    UIAdv& adv() { return *session_->objects().advmain; }

    std::vector<std::uint8_t> Frame() {
        device_->RenderFrame(session_->scene());
        return device_->ReadScreen(platform::PixelRect{0, 0, device_->screenWidth(), device_->screenHeight()});
    }
    // Pixels that change when `hide` takes something away (and `show` puts it back).
    int Coverage(const std::function<void()>& hide, const std::function<void()>& show) {
        const auto with = Frame();
        hide();
        const auto without = Frame();
        show();
        int n = 0;
        for (std::size_t i = 0; i + 3 < with.size(); i += 4) {
            const int d = std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) +
                          std::abs(with[i + 2] - without[i + 2]);
            if (d > 24) ++n;
        }
        return n;
    }
    // Pixels inside a rectangle of the 1920 x 1080 frame (left, top, width, height; y down) that
    // change when `hide` takes something away.
    int CoverageIn(platform::GameObject& o, int x, int y, int w, int h) {
        const auto with = Frame();
        o.SetActive(false);
        const auto without = Frame();
        o.SetActive(true);
        const int sw = device_->screenWidth(), sh = device_->screenHeight();
        const float k = static_cast<float>(sw) / 1920.0f;
        int n = 0;
        for (int py = static_cast<int>(static_cast<float>(y) * k); py < static_cast<int>(static_cast<float>(y + h) * k); ++py)
            for (int px = static_cast<int>(static_cast<float>(x) * k); px < static_cast<int>(static_cast<float>(x + w) * k); ++px) {
                // Rows are read from the bottom up.
                const std::size_t i = (static_cast<std::size_t>(sh - 1 - py) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(px)) * 4;
                if (std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) + std::abs(with[i + 2] - without[i + 2]) > 24) ++n;
            }
        return n;
    }
    int TextCoverage() {
        platform::Text& tx = *adv().messageWidget();
        const std::string saved = tx.text();
        return Coverage([&] { tx.SetText(""); }, [&] { tx.SetText(saved); });
    }
};

TEST_F(TextPixels, RevealNamePlateAndChoiceOnScreen) {
    // The first line part-way through its reveal: some pieces opaque, the last ones not yet.
    ASSERT_TRUE(StepUntil([&] {
        const std::string& t = adv().messageWidget()->text();
        return !lines_.empty() && adv().shown() && t.find("<alpha=#ff>") != std::string::npos &&
               t.rfind("<alpha=#00>") != std::string::npos && t.rfind("<alpha=#00>") > t.size() / 2;
    }));
    const int half = TextCoverage();
    adv().FinishReveal();
    const int full = TextCoverage();
    EXPECT_GT(half, 50);
    EXPECT_GT(full, half + half / 4) << "half " << half << ", full " << full;

    // Mina's first line: her name plate is drawn.
    ASSERT_TRUE(StepUntil([&] { return lines_.size() >= 2; })) << session_->message();
    adv().FinishReveal();
    ASSERT_TRUE(adv().namegrp()->activeSelf());
    platform::GameObject& plate = *adv().namegrp();
    EXPECT_GT(Coverage([&] { plate.SetActive(false); }, [&] { plate.SetActive(true); }), 30);

    // The choice of seeds: the menu is drawn and answered with the keys on its second item.
    AdvChoice& choice = adv().choice();
    ASSERT_TRUE(StepUntil([&] { return choice.active(); }, 5000)) << session_->message();
    platform::GameObject* menu = session_->objects().uiflow->choice;
    EXPECT_GT(Coverage([&] { menu->SetActive(false); }, [&] { menu->SetActive(true); }), 1000);
    // Down twice (the first selects the first item), then confirm.
    choice.Navigate(1);
    choice.Navigate(1);
    choice.FrameActions();
    EXPECT_EQ(choice.curobj(), choice.items()[1].obj);
    choice.Submit();
    EXPECT_FALSE(choice.active());
    EXPECT_EQ(session_->engine().ops->flags().GetVal(10, false), 1);

    // The beans branch is taken and the story ends.
    EXPECT_EQ(session_->Run(), kExitStoryEnded) << session_->message();
    ASSERT_GE(lines_.size(), 2u);
    EXPECT_EQ(lines_[lines_.size() - 2], "【Tomas】Beans, then. They climb and never give up, as she did.");
}

TEST_F(TextPixels, TheWindowFromItsDefinitionAtItsPlaces) {
    ASSERT_TRUE(StepUntil([&] { return lines_.size() >= 2 && adv().shown(); })) << session_->message();
    adv().FinishReveal();
    UIDefine& def = *adv().windowDefinition();
    const auto element = [&](const char* name) -> platform::GameObject& { return *def.Find(name)->obj.get(); };
    // The pixels of a w x h frame area on the 960 x 540 screen.
    const auto area = [](int w, int h) { return w * h / 4; };
    ASSERT_TRUE(adv().shown());
    // The plate across the bottom: drawn over most of its band, and nothing of it above the band.
    EXPECT_GT(CoverageIn(element("bg"), 0, 790, 1920, 280), area(1920, 280) / 2);
    EXPECT_EQ(CoverageIn(element("bg"), 0, 0, 1920, 760), 0);
    // The name plate behind the speaker's name, the name, the message inside the plate.
    EXPECT_GT(CoverageIn(element("namebg"), 190, 754, 440, 72), area(440, 72) / 3);
    EXPECT_GT(CoverageIn(*adv().nameWidget()->gameObject().parent(), 190, 754, 440, 72), 30);
    EXPECT_GT(CoverageIn(adv().messageWidget()->gameObject(), 200, 830, 1520, 200), 100);
    // Buttons at their places: the quick save at the bottom edge, the menu button at the right.
    EXPECT_GT(CoverageIn(element("qsave"), 760, 1020, 120, 44), area(120, 44) / 2);
    EXPECT_EQ(CoverageIn(element("qsave"), 0, 0, 740, 1080), 0);
    EXPECT_GT(CoverageIn(element("menu"), 1796, 790, 100, 64), area(100, 64) / 2);
    // No voice meter is drawn.
    EXPECT_EQ(CoverageIn(*adv().voiceProgressGroup(), 0, 0, 1920, 1080), 0);
}

}  // namespace
}  // namespace bramble

namespace bramble {
namespace {

// The mode panel and the side menu from the sample's definitions: each drawn where it slides to,
// and nothing of it anywhere else.
TEST_F(TextPixels, TheModePanelAndTheSideMenuAtTheirPlaces) {
    ASSERT_TRUE(StepUntil([&] { return !lines_.empty() && adv().shown(); })) << session_->message();
    adv().FinishReveal();
    const auto area = [](int w, int h) { return w * h / 4; };
    UIAdvMode& panel = *session_->objects().advmode;
    panel.SetActive(true);
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(session_->Step().has_value());
    platform::GameObject& bar = panel.gameObject();
    // The bar hangs from the top edge, 1280 wide in the middle; the buttons lie on it in a row.
    EXPECT_GT(CoverageIn(bar, 330, 8, 1260, 56), area(1260, 56) * 9 / 10);
    EXPECT_EQ(CoverageIn(bar, 0, 80, 1920, 1000), 0);
    EXPECT_EQ(CoverageIn(bar, 0, 0, 310, 80), 0);
    EXPECT_EQ(CoverageIn(bar, 1610, 0, 310, 80), 0);
    platform::GameObject& skip = *panel.Element("skip");
    EXPECT_GT(CoverageIn(skip, 320 + 4 + 75 * 9, 4, 72, 60), area(72, 60) / 2);
    EXPECT_EQ(CoverageIn(skip, 0, 0, 320 + 75 * 9, 1080), 0);
    panel.SetActive(false);
    for (int i = 0; i < 40; ++i) ASSERT_FALSE(session_->Step().has_value());
    EXPECT_FALSE(session_->objects().uiflow->advmode->activeSelf());

    UISysMenu& menu = *session_->objects().sysmenu;
    menu.ShowSysMenu();
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(session_->Step().has_value());
    platform::GameObject& grp = menu.gameObject();
    // The plate down the right edge, its buttons on it; nothing left of it.
    EXPECT_GT(CoverageIn(grp, 1340, 0, 580, 1080), area(580, 1080) * 9 / 10);
    EXPECT_EQ(CoverageIn(grp, 0, 0, 1330, 1080), 0);
    platform::GameObject& title = *menu.Element("title");
    EXPECT_GT(CoverageIn(title, 1408, 170 + 110 * 5, 440, 80), area(440, 80) / 2);
    EXPECT_EQ(CoverageIn(title, 0, 0, 1920, 160 + 110 * 5), 0);
}

}  // namespace
}  // namespace bramble
