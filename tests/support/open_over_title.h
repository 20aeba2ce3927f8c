#pragma once

// A component for runs of the sample that opens a screen in the frame the title first shows, as
// a reader's click would, before the run presses the title's "continue".

#include <functional>
#include <utility>

#include "engine/engine_main.h"
#include "platform/scene.h"
#include "ui/ui_flow.h"

namespace bramble::test_support {

class OpenOverTitle : public platform::Component {
public:
    EngineMain* engine = nullptr;
    std::function<void(UIFlow&)> open;
    bool opened = false;
    void LateUpdate() override {
        UIFlow* flow = engine->uiflow;
        if (opened || !engine->lateLoadDone() || flow->top() != flow->titleMenu) return;
        opened = true;
        if (open) open(*flow);
    }
};

// Adds the opener to the engine's object.
inline OpenOverTitle& AddOpenOverTitle(platform::GameObject& game, EngineMain& engine, std::function<void(UIFlow&)> open) {
    auto& opener = game.AddComponent<OpenOverTitle>();
    opener.engine = &engine;
    opener.open = std::move(open);
    return opener;
}

}  // namespace bramble::test_support
