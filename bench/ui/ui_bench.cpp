// Screen definitions and the UI event system at the size of a full screen: building a 200-widget
// screen from its definition file (found in a package, pictures made by a loader), and one frame
// of pointer events over 200 widgets.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "fixtures/definition_builder.h"
#include "fixtures/package_builder.h"
#include "media/assets/asset_io.h"
#include "media/assets/pk_main.h"
#include "media/image/image_data.h"
#include "platform/packaged_assets.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "support/temp_dir.h"
#include "ui/ui_define.h"

namespace bramble {
namespace {

// 80 images, 80 buttons, two radio groups of 10 and 20 sliders, in groups of 20.
std::string Definition200() {
    // The first argument of each File entry is the key by which the widgets below pick their
    // pictures, so a key changed here must change there too.
    fixtures::DefinitionBuilder b;
    b.File("img", "img.png").File("btn", "btn.png", "btn_on.png", "btn_prs.png", "btn_dis.png", true);
    b.File("rad", "rad.png", "rad_on.png", "rad_mark.png").File("knob", "knob.png", "knob_on.png", "knob_prs.png");
    for (int g = 0; g < 4; ++g) {
        b.GroupBegin("group" + std::to_string(g));
        // The index g * 20 + i runs on across the groups, so names stay unique in the whole
        // screen: item 5 of group 2 is i45, and the last one is i79.
        for (int i = 0; i < 20; ++i) b.Image("i" + std::to_string(g * 20 + i), "img", 10.0f * i, 50.0f * g, "Left");
        for (int i = 0; i < 20; ++i) b.Button("b" + std::to_string(g * 20 + i), "btn", 900.0f + 10 * i, 50.0f * g, "Right");
        b.GroupEnd();
    }
    for (int r = 0; r < 2; ++r) {
        b.RadioBegin("radios" + std::to_string(r));
        for (int i = 0; i < 10; ++i) b.Radio("r" + std::to_string(r * 10 + i), "rad", 60.0f * i, 600.0f + 60 * r);
        b.RadioEnd();
    }
    for (int i = 0; i < 20; ++i) b.Slider("s" + std::to_string(i), "knob", 100, 800.0f + 10 * i, 600, 0, 100);
    return b.Build("\r\n");
}

// Puts the definition into a real package on disk and makes it the source AssetIO reads from, for
// as long as the object lives. The group is declared after the folder, so it is destroyed first,
// while its files still exist.
struct DataFolder {
    DataFolder() {
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        b.Add("def/bench.csv", Definition200());
        const auto bytes = b.Build();
        // The stream is a temporary, closed at the end of this statement, so the whole package is
        // on disk before Open reads it.
        std::ofstream(dir / "system.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The scramble parameters must equal those given to the builder above, or the package
        // can't be read back.
        group = std::make_unique<PkMain>(PkMain::Settings{fixtures::TestScrambleParams(),
                                                          std::make_shared<platform::PackagedAssets>(dir.path()), 4096});
        group->Open("system.dat", PkMain::PackageType::Bundled);
        AssetIO::SetPackageGroup(group.get());
        // The package holds the definition alone, so each picture is made as a 64 x 32 blank and
        // no image decoding enters the figure.
        UIEnvironment::loadImage = [](ImageData& image, std::string_view file) {
            image.ImageFromBlank(file, 64, 32);
            return false;
        };
    }
    ~DataFolder() {
        // AssetIO was given a bare pointer to the group. This body runs before the members are
        // destroyed, so the pointer is dropped first.
        AssetIO::Reset();
        UIEnvironment::ResetForTests();
    }
    test_support::TempDir dir;
    std::unique_ptr<PkMain> group;
};

void BM_ReadDefinition200(benchmark::State& state) {
    DataFolder data;
    std::size_t widgets = 0;
    for (auto _ : state) {
        // The reset, the scene and its teardown all sit inside the timed loop and count towards
        // the figure.
        UIDefContainer::ResetForTests();
        platform::Scene scene;
        platform::GameObject& canvas = scene.CreateUIObject("Canvas");
        canvas.rectTransform()->SetSizeDelta({1920, 1080});
        UIDefine def(*canvas.rectTransform());
        def.ReadDef("bench.csv");
        // Copied out because def ends with the iteration, while the counter is set after the loop.
        widgets = def.subobj.size();
        benchmark::DoNotOptimize(widgets);
    }
    state.counters["widgets"] = static_cast<double>(widgets);
    UIDefContainer::ResetForTests();
}
BENCHMARK(BM_ReadDefinition200)->Unit(benchmark::kMicrosecond);

// 200 buttons in a 20 x 10 grid; each frame the pointer moves to another button, and every
// other frame it presses or releases (enter, exit, down, up and click events).
void BM_EventSystemFrame200(benchmark::State& state) {
    platform::Scene scene;
    platform::GameObject& canvas = scene.CreateUIObject("Canvas");
    canvas.AddComponent<platform::Canvas>();
    canvas.rectTransform()->SetSizeDelta({1920, 1080});
    auto& events = scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();
    int clicks = 0;
    std::vector<platform::Connection> conns;
    for (int i = 0; i < 200; ++i) {
        platform::GameObject& o = scene.CreateUIObject("b" + std::to_string(i), &canvas);
        auto& rt = *o.rectTransform();
        // Anchors and pivot share the top left corner, so positions count right and down from it,
        // with y negative. Cells of 96 x 108 fill 1920 x 1080 exactly; button 37 is in column 17,
        // row 1, at (1632, -108).
        rt.SetAnchorMin({0, 1});
        rt.SetAnchorMax({0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({90, 100});
        rt.SetAnchoredPosition({96.0f * (i % 20), -108.0f * (i / 20)});
        o.AddComponent<platform::Image>();
        auto& b = o.AddComponent<platform::Button>();
        b.SetTargetGraphic(o.GetComponent<platform::Image>());
        conns.push_back(b.onClick.Connect([&clicks] { ++clicks; }));
    }
    std::int64_t frame = 0;
    for (auto _ : state) {
        // Halving keeps the pointer on one button for two frames, pressed on the even one and
        // released on the odd one, so both halves of a click meet the same button. Frame 400
        // starts again at button 0.
        const int target = static_cast<int>((frame / 2) % 200);
        // Pointer y counts up from the bottom, hence the subtraction. Target 37 gives (1672, 922),
        // which is 40 right of and 50 below that button's corner.
        const platform::Vector2 p(96.0f * (target % 20) + 40, 1080 - (108.0f * (target / 20) + 50));
        events.SetPointer(p, frame % 2 == 0);
        events.Process();
        ++frame;
    }
    benchmark::DoNotOptimize(clicks);
    state.counters["clicks"] = static_cast<double>(clicks);
}
BENCHMARK(BM_EventSystemFrame200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramble

BENCHMARK_MAIN();
