/*
 * Builds readable type names for binding errors by demangling with the Itanium C++ ABI (falling
 * back to the raw name), and throws a logic_error naming the dialog and the binding's problem.
 */
#include "platform/ui/Bound.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace ui {

std::string BoundBase::Describe(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name != nullptr ? std::string(name.get()) : std::string(type.name());
}

void BoundBase::Fail() const {
    throw std::logic_error(dialog_.Name() + ": " + Problem());
}

}  // namespace ui
