#pragma once

// An OpenGL 3.3 core context without a window: EGL on Mesa's surfaceless platform (the software
// renderer when there is no GPU). Current on the calling thread from construction to destruction.

#include <memory>
#include <string>

namespace bramble::gl {

class EglContext {
public:
    // Throws std::runtime_error with a one-line reason when no such context can be made.
    EglContext();
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // The GL renderer's name ("llvmpipe (LLVM ...)" on the software renderer).
    std::string renderer() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace bramble::gl
