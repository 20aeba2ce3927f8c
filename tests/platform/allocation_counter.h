#pragma once

#include <cstddef>

namespace bramble::testing_support {

// Counts operator new calls made on the calling thread between Arm and Disarm (this test
// binary replaces the global operator new).
void ArmAllocationCounter();
std::size_t DisarmAllocationCounter();

}  // namespace bramble::testing_support
