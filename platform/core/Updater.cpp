/*
 * Keeps one pointer for the whole process: setShared() replaces it, shared() returns it.
 */
#include "platform/core/Updater.h"

namespace kestora::platform {

namespace {
Updater *sharedUpdater = nullptr;
}

Updater *Updater::shared()
{
    return sharedUpdater;
}

void Updater::setShared(Updater *updater)
{
    sharedUpdater = updater;
}

} // namespace kestora::platform
