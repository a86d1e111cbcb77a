#include "platform/ui/Workspace.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>

#ifdef KESTORA_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace kestora::platform {

namespace {

#ifdef KESTORA_HAVE_QTDBUS
bool showItemsOverDBus(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // A short wait: with no file manager on the bus the answer is an error at once, and a file
    // manager that is slow to start must not freeze the window for long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
#endif

} // namespace

bool Workspace::revealInFileManager(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString absolute = info.absoluteFilePath();
#ifdef KESTORA_HAVE_QTDBUS
    if (showItemsOverDBus(absolute))
        return true;
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool Workspace::openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool Workspace::openFile(const QString &path)
{
    return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QIcon Workspace::iconForFile(const QString &path)
{
    static const QFileIconProvider provider;
    const QFileInfo info(path);
    if (!info.exists())
        return provider.icon(QFileIconProvider::File);
    QIcon icon = provider.icon(info);
    return icon.isNull() ? provider.icon(QFileIconProvider::File) : icon;
}

namespace {

// What the desktop's file-type icon of a file depends on: whether it is there, the top folder,
// a folder, else the file's type.
QString iconKindOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("missing");
    if (info.isRoot())
        return QStringLiteral("root");
    if (info.isDir())
        return QStringLiteral("folder");
    static const QMimeDatabase types;
    return types.mimeTypeForFile(info).name();
}

QImage drawIconImage(const QIcon &icon, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPixmap pixmap = icon.pixmap(QSize(size, size));
    if (pixmap.isNull()) {
        // An icon theme without the icon: a plain sheet rather than nothing at all.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(120, 120, 120));
        painter.setBrush(Qt::white);
        const qreal margin = size / 8.0;
        painter.drawRect(QRectF(margin, margin / 2, size - 2 * margin, size - margin));
        return image;
    }
    const QImage drawn = pixmap.toImage().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    painter.drawImage((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn);
    return image;
}

} // namespace

QImage Workspace::iconImageForFile(const QString &path, int size)
{
    if (size <= 0)
        return {};
    // Files of one kind show one icon: it is drawn once and shared (a collection of ten thousand
    // documents holds a few images, not a hundred thousand). Main thread only, as the icons are.
    static QHash<QString, QImage> drawn;
    const QString key = QString::number(size) + QLatin1Char(' ') + iconKindOfFile(path);
    if (const auto known = drawn.constFind(key); known != drawn.cend())
        return *known;
    const QImage image = drawIconImage(iconForFile(path), size);
    if (drawn.size() < 4096)
        drawn.insert(key, image);
    return image;
}

} // namespace kestora::platform
