// Opening the backlog screen over a full backlog of 500 entries: the five frames' texts, the
// English fit and the layouts the device draws; and one scroll step.

#include <benchmark/benchmark.h>

#include <string>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "menus/ui_backlog.h"
#include "platform/scene.h"
#include "platform/ui/event_system.h"
#include "platform/text/text_layout.h"
#include "platform/widgets.h"
#include "state/backlog.h"
#include "ui/ui_flow.h"

namespace {

using namespace bramble;

// Host that gives the screen a log filled to its default limit, so that opening and scrolling run
// at full size. The entries are made once, outside the timed loops.
struct FullBacklog final : UIBacklog::Host {
    FullBacklog() {
        for (int i = 0; i < Backlog::kDefaultMax; ++i) {
            // Every third entry, starting with 0, is narration without a name; the others have a
            // speaker and, below, a voice file. Of 500 entries, 167 are narration and 333 are
            // spoken.
            BacklogEntry e(i % 3 ? "【Tomas】" : "",
                           "Line " + std::to_string(i) +
                               ": your grandmother planted the first seed here. Every spring, it still remembers "
                               "her, and so do I, whatever the weather --- rain or shine.");
            if (i % 3) e.aud[2].fn = "tomas/tomas_001";
            log.AddEntrySnapshot(std::move(e));
        }
    }
    const Backlog* backlog() const override { return &log; }
    Backlog log;
};

// Builds the screen under a 1920 x 1080 area and installs two process-wide hooks, the language
// source and the backlog host.
struct Screen {
    Screen() {
        UtilText::SetLanguageSource([] { return 0; });
        UIBacklog::SetHost(&host);
        scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();
        platform::GameObject& area = scene.CreateUIObject("UIArea");
        area.rectTransform()->SetSizeDelta(platform::Vector2(1920, 1080));
        flow = &scene.CreateObject("Flow").AddComponent<UIFlow>();
        platform::GameObject& screenObject = scene.CreateUIObject("Backlog", &area);
        screenObject.rectTransform()->SetSizeDelta(platform::Vector2(1920, 1080));
        // Set before the screen is built and initialised, since the builder is given the flow.
        flow->backlog = &screenObject;
        backlog = &BuildBacklogScreen(scene, screenObject, *flow);
        backlog->Init();
        screenObject.SetActive(true);
    }
    ~Screen() {
        // The host is a member of this object, so the static pointer to it is cleared before the
        // member is destroyed.
        UIBacklog::SetHost(nullptr);
        UtilText::SetLanguageSource({});
    }
    // What the device draws: every shown frame's laid-out texts.
    std::size_t Layouts() const {
        // Summing the glyph counts reads each frame's layout, so the timed work includes it.
        // Frames without a text object are passed over.
        std::size_t glyphs = 0;
        for (const UIBacklog::MsgFrame& f : backlog->frames()) {
            if (f.msgtxt) glyphs += f.msgtxt->layout().glyphs.size();
            if (f.nametxt) glyphs += f.nametxt->layout().glyphs.size();
        }
        return glyphs;
    }
    // Declared first, so it is constructed before the other members and destroyed after them.
    log::Capture quiet;  // a bench has no game: no definition, said each time
    FullBacklog host;
    platform::Scene scene;
    UIFlow* flow = nullptr;
    UIBacklog* backlog = nullptr;
};

void BM_BacklogOpen500(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.backlog->ShowBacklog();
        benchmark::DoNotOptimize(s.Layouts());
    }
}
BENCHMARK(BM_BacklogOpen500)->Unit(benchmark::kMillisecond);

void BM_BacklogScrollStep500(benchmark::State& state) {
    Screen s;
    s.backlog->ShowBacklog();
    std::int32_t direction = -1;
    for (auto _ : state) {
        // Turns round at both ends, so steps never pile up against a limit. With 500 entries and
        // five frames, 495 is the last start that still fills the screen (495 + 5 = 500).
        if (s.backlog->idxBegin() == 0) direction = 1;
        if (s.backlog->idxBegin() >= 495) direction = -1;
        s.backlog->Scroll(direction, false);
        benchmark::DoNotOptimize(s.Layouts());
    }
}
BENCHMARK(BM_BacklogScrollStep500)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
