/*
 * Picks each port's ModemLines: a test-installed factory from one process-wide slot when it holds
 * one, else the kernel ioctl version. A scoped installer swaps a factory in and later puts back
 * the one it displaced.
 */
#include "platform/serial/ModemLines.h"

#include "platform/serial/KernelModemLines.h"

#include <utility>

namespace serial {
namespace {

ModemLinesFactory& CurrentFactory() {
    static ModemLinesFactory factory;
    return factory;
}

}  // namespace

std::shared_ptr<ModemLines> MakeModemLines(int fd, const std::string& path) {
    if (const auto& factory = CurrentFactory()) {
        return factory(fd, path);
    }
    return std::make_shared<KernelModemLines>(fd);
}

ScopedModemLinesFactory::ScopedModemLinesFactory(ModemLinesFactory factory)
    : previous_(std::exchange(CurrentFactory(), std::move(factory))) {}

ScopedModemLinesFactory::~ScopedModemLinesFactory() {
    CurrentFactory() = std::move(previous_);
}

}  // namespace serial
