/*
 * Holds the one backend in a function-local static, built on first use, so callers running during
 * static initialisation find it ready.
 */
#include "native.h"

#include <stdexcept>

namespace platform {

namespace {
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}
}  // namespace

Backend& GetBackend() {
    if (!Slot()) throw std::logic_error("no platform backend installed");
    return *Slot();
}

void SetBackend(std::unique_ptr<Backend> backend) { Slot() = std::move(backend); }

bool HasBackend() { return Slot() != nullptr; }

}  // namespace platform
