#pragma once

// The desktop's services for files: showing a file in the file manager, opening a URL or a file
// with its application, and the icon the desktop shows for a file.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QUrl>

namespace kestora::platform {

class Workspace {
public:
    // Shows the file selected in the file manager (the freedesktop FileManager1 interface);
    // where no file manager answers it, opens the file's folder instead. false when neither
    // could be done (also for a path that does not exist).
    static bool revealInFileManager(const QString &path);
    static bool openUrl(const QUrl &url);
    // Opens the file with the application the desktop associates with it.
    static bool openFile(const QString &path);

    // The desktop's icon for the file (or for a generic file when the path does not exist).
    static QIcon iconForFile(const QString &path);
    // That icon drawn at size × size pixels (centred, aspect kept, transparent around it).
    static QImage iconImageForFile(const QString &path, int size);
};

} // namespace kestora::platform
