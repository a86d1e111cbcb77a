#pragma once

// What the application's delegate is asked and told by the document controller during the
// application's life. Every hook has a default that lets the framework go on as usual.

#include <QString>

namespace kestora::platform {

struct DocumentType;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Asked at launch when no files were handed to the application. true: the request is dealt
    // with, and no untitled document opens; false: the framework opens one.
    virtual bool applicationOpenUntitledFile() { return false; }

    // A file of a type the application only views (role Viewer) is being opened. true: the
    // delegate has dealt with it; false: the framework opens it as a document of the type's class.
    virtual bool applicationOpenFileOfViewerType(const QString &path, const DocumentType &type)
    {
        (void)path;
        (void)type;
        return false;
    }

    virtual void applicationWillFinishLaunching() {}
    // After the launch's documents (or the untitled one) have opened.
    virtual void applicationDidFinishLaunching() {}
    // The application came to the front (one of its windows became active).
    virtual void applicationDidBecomeActive() {}
    // Every document has closed and the application is about to quit.
    virtual void applicationWillTerminate() {}
};

} // namespace kestora::platform
