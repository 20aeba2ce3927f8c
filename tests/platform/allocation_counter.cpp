#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_armed = false;
thread_local std::size_t t_count = 0;

void* Allocate(std::size_t size) {
    if (t_armed) ++t_count;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace bramble::testing_support {
void ArmAllocationCounter() {
    t_count = 0;
    t_armed = true;
}
std::size_t DisarmAllocationCounter() {
    t_armed = false;
    return t_count;
}
}  // namespace bramble::testing_support

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (temporary buffers of the standard library use them), so every form of
// new here pairs with the deletes above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (t_armed) ++t_count;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (t_armed) ++t_count;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
