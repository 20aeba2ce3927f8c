// The sample game's own screen (drawn by bramble-ui-sample into ui.dat) opened over the story
// through the real engine: its definition builds every widget kind from pictures found through
// the asset lookup, the screen fades in over the text window, its widgets answer the pointer, and
// closing it leaves the story where it was.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/assets/asset_io.h"
#include "media/assets/ffmpeg_stream.h"
#include "media/image/image_data.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"
#include "uisample/sample_screen.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using platform::GameObject;
using Elem = UIDefine::UIElement::elemtype;

// Pictures of the game data decoded as the picture loader does: "<name>.webp" through the
// picture lookup list, ARGB with the bottom row first.
bool DecodeFromGame(ImageData& image, std::string_view file) {
    auto stream = AssetIO::FileRead(std::string(file) + ".webp", AssetIO::SubDir::img);
    if (!stream) return true;
    FFmpegStream decode(std::move(stream), FFmpegStream::StreamType::Video);
    const FFmpegStream::Frame frame = decode.GetNextFrame();
    if (frame.y.buffer == nullptr || frame.width <= 0 || frame.height <= 0) return true;
    image.ImageFromBlank(file, frame.width, frame.height);
    image.tx->pixels = FFmpegStream::Plane::CopyToManagedArray(frame.y);
    return image.tx->pixels.size() != static_cast<std::size_t>(frame.width) * frame.height * 4;
}

class SampleScreen : public ::testing::Test {
protected:
    SampleScreen() {
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = (fs::temp_directory_path() / ("bramble-e2e-screen-" + std::to_string(::getpid()))).string();
        options.maxFrames = 5000;
        options.choices = {1};  // the story's choice of seeds
        UIEnvironment::loadImage = DecodeFromGame;
    }
    ~SampleScreen() override {
        UIEnvironment::loadImage = nullptr;
        fs::remove_all(options.saveDir);
    }

    RunOptions options;
    std::vector<std::string> lines;
};

TEST_F(SampleScreen, OpensOverTheStoryAndItsWidgetsWork) {
    HeadlessSession session(options, [&](const std::string& line) { lines.push_back(line); });
    while (lines.empty()) ASSERT_FALSE(session.Step().has_value()) << session.message();
    // A reader with the fastest text: each line is whole within a frame.
    session.engine().prefs->textSpeed.value = 100;
    session.objects().advmain->FinishReveal();
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(session.Step().has_value());
    UIFlow& flow = *session.objects().uiflow;
    ASSERT_TRUE(flow.advOnTop());
    ASSERT_FALSE(flow.menuOpen());

    GameObject& screen = session.scene().CreateUIObject("SampleScreen", session.objects().uiArea);
    auto& srt = *screen.rectTransform();
    srt.SetAnchorMin({0, 0});
    srt.SetAnchorMax({1, 1});
    srt.SetSizeDelta({0, 0});
    screen.AddComponent<platform::CanvasGroup>();
    UIDefine def(srt);
    def.ReadDef(uisample::kDefinition);

    struct Want {
        const char* name;
        Elem type;
        float width, height;  // of the picture it shows
    };
    for (const Want w : {Want{"panel", Elem::image, 1200, 700}, Want{"ok", Elem::button, 240, 80},
                         Want{"slow", Elem::radio, 48, 48}, Want{"normal", Elem::radio, 48, 48},
                         Want{"fast", Elem::radio, 48, 48}, Want{"volume", Elem::slider, 40, 40},
                         Want{"listarea", Elem::image, 480, 320}, Want{"listbar", Elem::slider, 24, 24}}) {
        SCOPED_TRACE(w.name);
        UIDefine::UIElement* e = def.Find(w.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, w.type);
        GameObject* pic = e->obj.get();
        if (w.type == Elem::radio) pic = pic->Find("base");
        if (w.type == Elem::slider) pic = pic->Find("slidearea/sliderimg");
        const auto* im = pic->GetComponent<platform::Image>();
        ASSERT_NE(im->sprite, nullptr);
        EXPECT_EQ(im->sprite->rect.width, w.width);
        EXPECT_EQ(im->sprite->rect.height, w.height);
    }
    // The radio pictures are hit-tested: their clear corners take no pointer.
    EXPECT_NE(def.Find("slow")->obj->Find("base")->GetComponent<platform::Image>()->alphaMask, nullptr);

    // The list: ten rows in the list area, scrolled by the definition's vertical slider.
    GameObject& list = *def.Find("listarea")->obj.get();
    GameObject& content = session.scene().CreateUIObject("rows", &list);
    content.rectTransform()->SetAnchorMin({0, 1});
    content.rectTransform()->SetAnchorMax({1, 1});
    content.rectTransform()->SetPivot({0.5f, 1});
    content.rectTransform()->SetSizeDelta({0, 600});
    auto& area = list.AddComponent<ScrollArea>();
    auto* listbar = def.Find("listbar")->obj->GetComponent<platform::Slider>();
    area.SetScrollbar(listbar);

    int oks = 0;
    def.Find("ok")->AssignBtnAction([&] { ++oks; });
    flow.CallScreen(screen, false, UIFlow::TransitionType::cvf);
    const std::size_t shownBefore = lines.size();
    for (int i = 0; i < 12; ++i) ASSERT_FALSE(session.Step().has_value());
    EXPECT_EQ(flow.top(), &screen);
    EXPECT_TRUE(flow.menuOpen());
    EXPECT_FLOAT_EQ(screen.GetComponent<platform::CanvasGroup>()->alpha, 1.0f);
    EXPECT_EQ(lines.size(), shownBefore);  // the story waits behind the screen

    platform::EventSystem& events = *session.objects().eventSystem;
    auto centre = [&](const char* name, const char* child = "") {
        const platform::RectTransform& rt = *def.Find(name)->obj->Find(child)->rectTransform();
        return platform::LocalToScreen(rt, rt.rect().center(), events.screenSize());
    };
    auto tap = [&](platform::Vector2 p) {
        events.SetPointer(p, true);
        ASSERT_FALSE(session.Step().has_value());
        events.SetPointer(p, false);
        ASSERT_FALSE(session.Step().has_value());
    };
    tap(centre("ok"));
    EXPECT_EQ(oks, 1);
    auto* fast = def.Find("fast")->obj->GetComponent<platform::Toggle>();
    auto* slow = def.Find("slow")->obj->GetComponent<platform::Toggle>();
    EXPECT_TRUE(slow->isOn());
    tap(centre("fast", "base"));  // the picture, not the radio's whole rectangle
    EXPECT_TRUE(fast->isOn());
    EXPECT_FALSE(slow->isOn());
    auto* volume = def.Find("volume")->obj->GetComponent<platform::Slider>();
    volume->SetValue(40);
    EXPECT_FLOAT_EQ(volume->handleRect()->anchorMin().x, 0.4f);
    listbar->SetValue(1);
    EXPECT_FLOAT_EQ(area.Offset(), 600 - 320);

    // Closed: the text window is in front again and the story goes on while the screen fades out
    // (the headless reader then reads to the end).
    flow.ReturnScreen(false);
    EXPECT_TRUE(flow.advOnTop());
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(session.Step().has_value()) << session.message();
    EXPECT_GT(lines.size(), shownBefore);
    EXPECT_TRUE(screen.activeSelf());
    EXPECT_LT(screen.GetComponent<platform::CanvasGroup>()->alpha, 1.0f);
    EXPECT_EQ(session.Run(), kExitStoryEnded) << session.message();
}

}  // namespace
}  // namespace bramble
