#pragma once

// Screenshots of the states window tests reach, taken when KESTORA_ROAD_SCREENSHOTS names a
// folder and the tests run on an X server (tools/screenshots/take.sh runs them under Xvfb);
// otherwise nothing is taken.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace kestora::test {

inline QString screenshotFolder()
{
    return qEnvironmentVariable("KESTORA_ROAD_SCREENSHOTS");
}

// Lets the windows draw, then grabs the screen as name.png.
inline void snapshot(const QString &name)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QCoreApplication::processEvents();
    const int rc = QProcess::execute(QStringLiteral("import"),
                                     {QStringLiteral("-window"), QStringLiteral("root"),
                                      QDir(folder).filePath(name + QStringLiteral(".png"))});
    EXPECT_EQ(rc, 0) << "import failed for " << qPrintable(name);
}

} // namespace kestora::test
