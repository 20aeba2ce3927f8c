#pragma once

#include <cstdint>
#include <optional>

#include "core/cpu_boost.h"

namespace bramble::platform {

// CPU cores by cluster.
struct ClusterInfo {
    std::int32_t big = 0;
    std::int32_t medium = 0;
    friend bool operator==(const ClusterInfo&, const ClusterInfo&) = default;
};

// The device's performance service. On this system there is no boost to ask for (a request is
// only remembered) and every core counts as a big core.
class DevicePerformance final : public CpuBoostDevice {
public:
    // Every core of this machine as a big core; no cluster information when the core count is
    // unknown.
    DevicePerformance();
    // Given cluster information (nullopt: the device reports none).
    explicit DevicePerformance(std::optional<ClusterInfo> clusters);

    void SetCpuBoost(bool enabled) override;
    bool cpuBoost() const noexcept { return boost_; }
    std::int32_t boostRequestCount() const noexcept { return boostRequests_; }

    const std::optional<ClusterInfo>& clusterInfo() const noexcept { return clusters_; }

private:
    std::optional<ClusterInfo> clusters_;
    std::int32_t boostRequests_ = 0;
    bool boost_ = false;
};

}  // namespace bramble::platform
