/*
 * Turns boost requests into device calls and a recorded state; the scopes share one counter, and a
 * scope calls Set just when that counter leaves or returns to 0.
 */
#include "core/cpu_boost.h"

namespace bramble {

void CpuBoost::Set(State state) {
    if (device_ != nullptr) device_->SetCpuBoost(state == State::Active);
    currentState_ = state;
}

void CpuBoost::Reset() {
    device_ = nullptr;
    currentState_ = State::Inactive;
    Domain::s_numActiveDomains = 0;
}

void CpuBoost::Domain::Activate() {
    if (m_activated) return;
    m_activated = true;
    if (s_numActiveDomains == 0) CpuBoost::Set(State::Active);
    ++s_numActiveDomains;
}

void CpuBoost::Domain::Dispose() {
    if (!m_activated) return;
    m_activated = false;
    // With two scopes active, the first disposal takes the counter from 2 to 1 and leaves the
    // boost on.
    if (--s_numActiveDomains == 0) CpuBoost::Set(State::Inactive);
}

}  // namespace bramble
