#pragma once

#include "platform/scene.h"

namespace bramble::platform {

// Sits on the engine's object; the engine's frame loop does nothing until it has started.
class SysPause final : public Component {
public:
    void Start() override { isRunning_ = true; }
    bool isRunning() const noexcept { return isRunning_; }

private:
    bool isRunning_ = false;
};

}  // namespace bramble::platform
