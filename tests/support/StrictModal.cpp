// Linked into every screen test: a dialog opened with DoModal while no test handler is queued fails the test
// at once with the dialog's name, instead of waiting for an operator until the test times out.
#include <gtest/gtest.h>

#include "platform/ui/ModalHook.h"

namespace {

const bool strictModal = [] {
    ui::test::ModalHook::SetStrict(true, [](const std::string& message) { ADD_FAILURE() << message; });
    return true;
}();

}  // namespace
