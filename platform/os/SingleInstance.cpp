/*
 * Points the lock at '<runtime folder><safe name>.lock'; TryAcquire locks it.
 */
#include "platform/os/SingleInstance.h"

#include "platform/os/RuntimeFolder.h"

namespace os {

SingleInstance::SingleInstance(std::string_view name) : lock_(RuntimePath(name, ".lock")) {}

}  // namespace os
