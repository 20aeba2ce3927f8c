#pragma once

#include <cstdint>

namespace bramble {

// The device's CPU performance control (the platform's device performance service implements
// it). Without one, boost requests only record the state.
class CpuBoostDevice {
public:
    virtual ~CpuBoostDevice() = default;
    virtual void SetCpuBoost(bool enabled) = 0;

protected:
    CpuBoostDevice() = default;
    CpuBoostDevice(const CpuBoostDevice&) = default;
    CpuBoostDevice& operator=(const CpuBoostDevice&) = default;
};

// Asks the device for a CPU performance boost during heavy phases. Main thread only.
class CpuBoost {
public:
    enum class State { Inactive = 0, Active = 1 };

    // The device that receives the requests (not owned); nullptr for none.
    static void SetDevice(CpuBoostDevice* device) { device_ = device; }
    static CpuBoostDevice* Device() { return device_; }

    static State CurrentState() { return currentState_; }
    static void Activate() { Set(State::Active); }
    static void Deactivate() { Set(State::Inactive); }
    // Sets the device's boost on exactly for Active (when there is a device), then records the state.
    static void Set(State state);

    // Back to the start: no device, inactive, no open scope (tests).
    static void Reset();

    // A reference-counted boost scope: the boost is on while at least one activated scope is not
    // yet disposed. Disposing twice, or disposing a scope never activated, changes nothing; the
    // destructor disposes.
    class Domain {
    public:
        explicit Domain(bool activate) {
            if (activate) Activate();
        }
        ~Domain() { Dispose(); }
        Domain(Domain&& other) noexcept : m_activated(other.m_activated) { other.m_activated = false; }
        Domain& operator=(Domain&& other) noexcept {
            if (this != &other) {
                Dispose();
                m_activated = other.m_activated;
                other.m_activated = false;
            }
            return *this;
        }
        Domain(const Domain&) = delete;
        Domain& operator=(const Domain&) = delete;

        void Activate();
        void Dispose();
        bool activated() const { return m_activated; }

        // Activated scopes not yet disposed.
        static std::int32_t NumActiveDomains() { return s_numActiveDomains; }

    private:
        friend class CpuBoost;
        static inline std::int32_t s_numActiveDomains = 0;
        bool m_activated = false;
    };

private:
    static inline CpuBoostDevice* device_ = nullptr;
    static inline State currentState_ = State::Inactive;
};

}  // namespace bramble
