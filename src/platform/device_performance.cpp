/*
 * Reports the host's cores as one big cluster and records boost requests.
 */
#include "platform/device_performance.h"

#include <limits>
#include <thread>

namespace bramble::platform {

namespace {

std::optional<ClusterInfo> HostClusters() {
    unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return std::nullopt;
    constexpr auto kMax = static_cast<unsigned>(std::numeric_limits<std::int32_t>::max());
    // A count beyond the int32 range is cut to its maximum, so the cast cannot turn negative.
    return ClusterInfo{static_cast<std::int32_t>(cores > kMax ? kMax : cores), 0};
}

}  // namespace

DevicePerformance::DevicePerformance() : clusters_(HostClusters()) {}

DevicePerformance::DevicePerformance(std::optional<ClusterInfo> clusters) : clusters_(clusters) {}

void DevicePerformance::SetCpuBoost(bool enabled) {
    // No boost control here: the request is only remembered.
    boost_ = enabled;
    // Counts each call, even one that repeats the current value.
    ++boostRequests_;
}

}  // namespace bramble::platform
