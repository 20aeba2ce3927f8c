#include "backends/sdl/alsa_quiet.h"

#include <dlfcn.h>

namespace bramble::sdl {

namespace {

// ALSA's error handler type: file, line, function, error number, printf format and arguments.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetHandlerFn = int (*)(AlsaErrorHandler);

void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    // The library SDL loads for its ALSA driver; kept loaded so the handler stays set for SDL's use.
    void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    if (auto set = reinterpret_cast<SetHandlerFn>(::dlsym(lib, "snd_lib_error_set_handler"))) set(&DropAlsaError);
}

}  // namespace bramble::sdl
