// The `bramble` command: plays a game folder in a window, or headless.
#include <iostream>
#include <memory>

#include "backends/curl/curl_http_client.h"
#include "core/log.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "windowed_run.h"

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
        bramble::log::SetMinLevel(bramble::log::Level::Error);
        return bramble::RunWindowed(options, std::cout, std::cerr);
    }
    // The story goes to standard output; only errors are logged beside it.
    bramble::log::SetMinLevel(bramble::log::Level::Error);
    return bramble::RunHeadless(options, std::cout, std::cerr, std::make_unique<bramble::CurlHttpClient>());
}
