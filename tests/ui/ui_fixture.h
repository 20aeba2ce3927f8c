/*
 * Base for UI tests: the constructor clears static UI state, points the UI hooks (language, frame
 * count, pictures, archives) at members of the fixture, then builds the canvas and event system. A
 * test fills the pictures table and calls Data or Read, which pack definition text into a package
 * in the temporary directory, where AssetIO finds it. Pictures go through Load instead. The hooks
 * read the members at the moment they are called, so a test can change language or pictures midway
 * and the next lookup sees it.
 */
#pragma once

// A scene with a 1920 x 1080 canvas, game data in one in-memory package, and a picture loader
// that makes pictures of known sizes (with an alpha pattern) from a table, so screen definitions
// build without decoding anything.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/definition_builder.h"
#include "fixtures/package_builder.h"
#include "media/assets/asset_io.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "media/image/animator.h"
#include "media/image/image_data.h"
#include "platform/clock.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "support/temp_dir.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble::test {

// Width and height are sizes before scaling: 100 x 50 with scalever 2 becomes a 200 x 100 pixel
// image. The offsets are passed on as they are.
struct Picture {
    int width = 10;
    int height = 10;
    int offsetX = 0;
    int offsetY = 0;
    int scalever = 1;
    // Alpha of the left half and of the right half.
    std::uint8_t leftAlpha = 255;
    std::uint8_t rightAlpha = 255;
};

class UITest : public ::testing::Test {
protected:
    UITest() : scene(clock) {
        // Static state outlives a test, so it is cleared first and the hooks are set afterwards.
        AssetIO::Reset();
        UIDefContainer::ResetForTests();
        UIEnvironment::ResetForTests();
        UIDefine::ResetForTests();
        PadMap::ResetForTests();
        ButtonLabelController::ResetForTests();
        ContainFocus::ResetForTests();
        DisableOutline::ResetForTests();
        UtilText::SetLanguageSource([this] { return language; });
        UIEnvironment::frameCount = [this] { return clock.frameCount(); };
        UIEnvironment::loadImage = [this](ImageData& image, std::string_view file) { return Load(image, file); };
        UIEnvironment::openArchive = [this](std::string_view a) {
            openArchives.insert(std::string(a));
            archiveLog.push_back("open " + std::string(a));
        };
        UIEnvironment::closeArchive = [this](std::string_view a) {
            openArchives.erase(std::string(a));
            archiveLog.push_back("close " + std::string(a));
        };
        canvas = &scene.CreateUIObject("Canvas");
        canvas->AddComponent<platform::Canvas>();
        canvas->rectTransform()->SetSizeDelta({1920, 1080});
        events = &scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();
    }

    // The hooks capture this and AssetIO holds a raw pointer to group, so both are let go before
    // the members are destroyed. A list owned by a derived fixture is already gone here, so the
    // current AnimatorList must be cleared too.
    ~UITest() override {
        UtilText::SetLanguageSource(nullptr);
        AssetIO::Reset();
        UIEnvironment::ResetForTests();
        PadMap::ResetForTests();
        AnimatorList::SetCurrent(nullptr);
    }

    // The game data: entries by name (lower case) to text.
    void Data(const std::vector<std::pair<std::string, std::string>>& entries) {
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        for (const auto& [n, t] : entries) b.Add(n, t);
        // Each call writes a new file (system1.dat, system2.dat and so on) and opens just that one
        // in a new group, so a later call replaces the earlier entries rather than adding to them.
        const std::string file = "system" + std::to_string(++packages) + ".dat";
        const std::vector<std::uint8_t> bytes = b.Build();
        std::ofstream(dir / file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        group = std::make_unique<PkMain>(PkMain::Settings{fixtures::TestScrambleParams(),
                                                          std::make_shared<platform::PackagedAssets>(dir.path()), 4096});
        group->Open(file, PkMain::PackageType::Bundled);
        // The assignment to group destroyed the former one, so AssetIO must get the new pointer
        // before anything is read.
        AssetIO::SetPackageGroup(group.get());
    }

    // A screen object stretched over the canvas.
    platform::RectTransform& Screen(const std::string& name = "screen") {
        platform::GameObject& o = scene.CreateUIObject(name, canvas);
        platform::RectTransform& rt = *o.rectTransform();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        rt.SetSizeDelta({0, 0});
        return rt;
    }

    // One definition read from a builder under "def/<name>".
    std::unique_ptr<UIDefine> Read(const fixtures::DefinitionBuilder& b, platform::RectTransform& top,
                                   const std::string& name = "test.csv") {
        // This replaces the data of an earlier Data call. The entry carries the def/ prefix, while
        // ReadDef takes the bare name.
        Data({{"def/" + name, b.Build()}});
        auto d = std::make_unique<UIDefine>(top);
        d->ReadDef(name);
        return d;
    }

    // Returns true on failure and false on success. Failed attempts count in loads as well.
    bool Load(ImageData& image, std::string_view file) {
        ++loads[std::string(file)];
        static const char* kLang[] = {"en", "jp", "cn", "tc"};
        // A picture for the current language wins over the plain one: with language 1, "b.png" is
        // looked up as "jp/b.png" and then as "b.png". A language outside 0 to 3 goes straight to
        // the plain name.
        auto it = language >= 0 && language < 4 ? pictures.find(std::string(kLang[language]) + "/" + std::string(file))
                                                : pictures.end();
        if (it == pictures.end()) it = pictures.find(std::string(file));
        if (it == pictures.end()) return true;
        // One open archive, whichever it is, is enough. The set holds names without a language
        // prefix.
        if (archiveOnly.count(std::string(file)) && openArchives.empty()) return true;
        const Picture& p = it->second;
        image.ImageFromBlank(file, p.width * p.scalever, p.height * p.scalever);
        auto& px = image.tx->pixels;
        const int w = p.width * p.scalever;
        for (int y = 0; y < p.height * p.scalever; ++y) {
            for (int x = 0; x < w; ++x) {
                // Alpha is the first of a pixel's four bytes here. With an odd width the middle
                // column belongs to the right half.
                px[(static_cast<std::size_t>(y) * w + x) * 4] = x < w / 2 ? p.leftAlpha : p.rightAlpha;
            }
        }
        image.sprite->pixelsPerUnit = 1.0f;
        image.scalever = p.scalever;
        image.offsetX = p.offsetX;
        image.offsetY = p.offsetY;
        return false;
    }

    // World-space top-left corner of a widget, in frame coordinates (x right, y down from the
    // canvas's top-left).
    platform::Vector2 TopLeft(const platform::GameObject& o) const {
        const auto corners = o.rectTransform()->WorldCorners();
        const platform::Rect cr = canvas->rectTransform()->rect();
        // For a canvas rect centred on the origin, xMin is -960 and yMax is 540, so a corner at
        // (-860, 440) gives (100, 100).
        return {corners[1].x - cr.xMin(), cr.yMax() - corners[1].y};
    }
    platform::Vector2 Size(const platform::GameObject& o) const {
        const auto c = o.rectTransform()->WorldCorners();
        return {c[2].x - c[1].x, c[1].y - c[0].y};
    }

    // The scene is constructed from the clock, so the clock must be declared first. Likewise dir
    // precedes group, so the group is destroyed before its directory.
    platform::ManualClock clock;
    platform::Scene scene;
    platform::GameObject* canvas = nullptr;
    platform::EventSystem* events = nullptr;
    test_support::TempDir dir;
    std::unique_ptr<PkMain> group;
    int packages = 0;
    std::int32_t language = 0;
    std::map<std::string, Picture> pictures;
    std::set<std::string> archiveOnly;
    std::set<std::string> openArchives;
    std::vector<std::string> archiveLog;
    std::map<std::string, int> loads;
};

}  // namespace bramble::test
