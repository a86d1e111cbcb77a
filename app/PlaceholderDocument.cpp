/*
 * Keeps the bytes of a document it has read and returns the same bytes when asked for its data.
 * Files of the viewer-only type take another path: just their names are collected, and the window
 * lists them. Other types are left to the base class.
 */
#include "app/PlaceholderDocument.h"

#include "platform/ui/DocumentTypes.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QVBoxLayout>

namespace kestora::app {

bool PlaceholderDocument::readFromFile(const QString &path, const QString &typeName, platform::DocumentError *error)
{
    // A viewer-only file (an Illustrator document) seeds a new untitled collection.
    if (typeName == QLatin1String("IllustratorType")) {
        m_seededFiles << path;
        setFilePath(QString());
        return true;
    }
    return Document::readFromFile(path, typeName, error);
}

bool PlaceholderDocument::readFromData(const QByteArray &data, const QString &typeName, platform::DocumentError *error)
{
    // Both checks come before m_data is touched, so a refused read leaves the earlier bytes in
    // place.
    if (typeName != QLatin1String("DocumentType") || !platform::hasTypedStreamHeader(data)) {
        if (error)
            error->message = tr("The document is an unknown format or is corrupt.");
        return false;
    }
    m_data = data;
    return true;
}

std::optional<QByteArray> PlaceholderDocument::dataOfType(const QString &, platform::DocumentError *error)
{
    // Writing is the collection document's job; the placeholder only keeps what it read.
    if (m_data.isEmpty()) {
        // A document that only holds seeded files has no bytes either, so it ends here too.
        if (error)
            error->message = tr("Collections cannot be saved yet.");
        return std::nullopt;
    }
    return m_data;
}

QMainWindow *PlaceholderDocument::makeWindow()
{
    auto *window = new QMainWindow;
    auto *centre = new QWidget(window);
    auto *layout = new QVBoxLayout(centre);
    auto *header = new QLabel(tr("Documents"), centre);
    auto *list = new QListWidget(centre);
    // The names are copied once, so a file seeded after the window is made does not appear in it.
    list->addItems(m_seededFiles);
    layout->addWidget(header);
    layout->addWidget(list);
    window->setCentralWidget(centre);
    window->resize(720, 480);
    return window;
}

} // namespace kestora::app
