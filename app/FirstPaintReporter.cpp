/*
 * Filters the application's events until a paint reaches a widget inside a document's window, then
 * prints one line and removes itself.
 */
#include "app/FirstPaintReporter.h"

#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

bool FirstPaintReporter::isRequested()
{
    // Only the variable's presence counts; a value of "0" also turns reporting on.
    return qEnvironmentVariableIsSet("KESTORA_REPORT_FIRST_PAINT");
}

FirstPaintReporter::FirstPaintReporter(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

FirstPaintReporter::~FirstPaintReporter()
{
    if (!m_reported && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FirstPaintReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (m_reported || event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    const kestora::platform::DocumentController *controller = kestora::platform::DocumentController::shared();
    if (!controller)
        return false;
    // The painted widget is often a child, so its top-level window is compared. Other windows
    // match no document and are passed over.
    const QWidget *window = static_cast<QWidget *>(watched)->window();
    for (const kestora::platform::Document *document : controller->documents()) {
        if (document->window() == window) {
            m_reported = true;
            std::fputs("first-paint\n", stdout);
            // Output to a pipe is buffered, so the line would otherwise arrive late.
            std::fflush(stdout);
            QCoreApplication::instance()->removeEventFilter(this);
            break;
        }
    }
    return false;
}
