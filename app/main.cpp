// The `bramble` command: plays a game folder. Only headless runs exist so far.
#include <iostream>

#include "core/log.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"

int main(int argc, char** argv) {
    const bramble::ParsedRunOptions parsed = bramble::ParseRunOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << "bramble: " << parsed.error << '\n';
        return bramble::kExitError;
    }
    const bramble::RunOptions& options = parsed.options;
    if (options.help) {
        std::cout << bramble::RunOptionsUsage();
        return 0;
    }
    if (!options.headless) {
        std::cerr << "bramble: only headless runs exist yet (there is no window or sound output); "
                     "use --headless\n";
        return bramble::kExitError;
    }
    // The story goes to standard output; only errors are logged beside it.
    bramble::log::SetMinLevel(bramble::log::Level::Error);
    return bramble::RunHeadless(options, std::cout, std::cerr);
}
