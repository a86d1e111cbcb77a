#pragma once

// The software-update framework as the application sees it: automatic checks and downloads,
// and the defaults key it keeps its own automatic-check setting under. This system has no such
// framework, so the shared updater is null unless one is installed (tests install fakes).

#include <QString>

namespace kestora::platform {

class Updater {
public:
    virtual ~Updater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool downloads) = 0;
    // The key of the framework's own setting; its presence in the defaults is what counts.
    virtual QString automaticCheckKey() const = 0;

    // Null: no update framework. Not owned; main thread only.
    static Updater *shared();
    static void setShared(Updater *updater);
};

} // namespace kestora::platform
