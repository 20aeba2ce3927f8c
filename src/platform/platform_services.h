#pragma once

#include <memory>
#include <string>

#include "platform/app_services.h"
#include "platform/device_performance.h"

namespace bramble::platform {

// The devices the player runs on, built once by the app (or a test) and handed to the engine.
// Tests make the headless bundle and drive its app services through headlessAppServices().
class PlatformServices {
public:
    PlatformServices(std::unique_ptr<AppServices> app, std::unique_ptr<DevicePerformance> performance);
    // Undoes Install() when this bundle is the installed one.
    ~PlatformServices();
    PlatformServices(PlatformServices&&) noexcept = default;
    PlatformServices& operator=(PlatformServices&& other) noexcept;
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // Caller-set folders, language and memory; every core of this machine a big core.
    static PlatformServices MakeHeadless(AppFolders folders);
    // The desktop's folders, language and memory; `packagedAssetsPath` is the game folder.
    static PlatformServices MakeLinux(std::string packagedAssetsPath);

    AppServices& appServices() const noexcept { return *app_; }
    DevicePerformance& devicePerformance() const noexcept { return *performance_; }
    // The headless app services, or nullptr for another kind.
    HeadlessAppServices* headlessAppServices() const noexcept;

    // Makes this bundle the one the statics reach: the CPU boost device and the app services of
    // PlatformApi.
    void Install() const noexcept;

private:
    void Uninstall() const noexcept;

    std::unique_ptr<AppServices> app_;
    std::unique_ptr<DevicePerformance> performance_;
};

}  // namespace bramble::platform
