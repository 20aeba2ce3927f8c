/*
 * Bundles the app services with the performance service and publishes them to the global hooks.
 * The bundle owns both objects while the hooks hold plain pointers, so they must be withdrawn
 * before the objects die; destruction and move assignment both do this.
 */
#include "platform/platform_services.h"

#include <stdexcept>
#include <utility>

#include "core/cpu_boost.h"
#include "platform/linux_app_services.h"
#include "platform/platform_api.h"

namespace bramble::platform {

PlatformServices::PlatformServices(std::unique_ptr<AppServices> app, std::unique_ptr<DevicePerformance> performance)
    : app_(std::move(app)), performance_(std::move(performance)) {
    // The accessors dereference both pointers unchecked, so neither may start out null.
    if (!app_ || !performance_) throw std::invalid_argument("A platform bundle needs app services and a performance service.");
}

PlatformServices::~PlatformServices() { Uninstall(); }

PlatformServices& PlatformServices::operator=(PlatformServices&& other) noexcept {
    if (this != &other) {
        // Must come before the moves, which destroy the old services while the hooks might still
        // point at them. The incoming objects keep their addresses, so an installed bundle stays
        // installed when moved.
        Uninstall();
        app_ = std::move(other.app_);
        performance_ = std::move(other.performance_);
    }
    return *this;
}

PlatformServices PlatformServices::MakeHeadless(AppFolders folders) {
    return PlatformServices(std::make_unique<HeadlessAppServices>(std::move(folders)),
                            std::make_unique<DevicePerformance>());
}

PlatformServices PlatformServices::MakeLinux(std::string packagedAssetsPath) {
    return PlatformServices(std::make_unique<LinuxAppServices>(std::move(packagedAssetsPath)),
                            std::make_unique<DevicePerformance>());
}

HeadlessAppServices* PlatformServices::headlessAppServices() const noexcept {
    return dynamic_cast<HeadlessAppServices*>(app_.get());
}

void PlatformServices::Install() const noexcept {
    CpuBoost::SetDevice(performance_.get());
    PlatformApi::SetAppServices(app_.get());
}

void PlatformServices::Uninstall() const noexcept {
    // Each hook is cleared only if it still points at this bundle's object, so a bundle installed
    // later is left alone. A moved-from bundle holds null and does nothing here.
    if (performance_ && CpuBoost::Device() == performance_.get()) CpuBoost::SetDevice(nullptr);
    if (app_ && PlatformApi::appServices() == app_.get()) PlatformApi::SetAppServices(nullptr);
}

}  // namespace bramble::platform
