// The compatibility panel as the user meets it: its texts, its page button, its placement over
// the document's window, and that it can always be closed, also when the scanner raised it from a
// worker thread that waits for it.

#include "document/CompatibilityPanel.h"
#include "inspection/CompatibilityPage.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using kestora::platform::Bundle;

namespace {

// Builds the application information a panel reads in these tests. The version is fixed at 3.0.1,
// which the text and URL checks below expect to find again.
Bundle bundle(const QString &page)
{
    QVariantMap info{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0.1")}};
    // The test is for null, not for empty: QString() leaves the key out, while an empty string is
    // stored under it. The disabled button test needs both forms.
    if (!page.isNull())
        info.insert(QStringLiteral("VDCompatibilityURL"), page);
    return Bundle(info, QStringLiteral(":/"));
}

const QString Page = QStringLiteral("https://example.org/compat");

// Runs what once the panel is up (inside its modal run), checking every few milliseconds.
void whenPanelIsUp(const std::function<void(CompatibilityPanel *)> &what)
{
    // Call this before the call that blocks in the modal run, whose event loop then delivers the
    // timeouts. The timer has no parent and must outlive this function, so it is made on the heap
    // and deletes itself.
    auto *poll = new QTimer;
    poll->setInterval(10);
    // Both are captured by copy because the function has returned before the first timeout. What
    // the callback itself captures by reference must still live when the panel comes up.
    QObject::connect(poll, &QTimer::timeout, [poll, what] {
        auto *panel = qobject_cast<CompatibilityPanel *>(QApplication::activeModalWidget());
        if (!panel || !panel->isVisible())
            return;
        // Stopped before the callback runs, since a callback that processes events could otherwise
        // be entered again. Deletion is deferred because this code runs inside the timer's own
        // signal.
        poll->stop();
        poll->deleteLater();
        what(panel);
    });
    poll->start();
}

void pressEscape(QWidget *widget)
{
    // sendEvent delivers directly and returns when the event is handled, so the widget needs no
    // focus and the event can live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(CompatibilityPanelTest, TheTextsNameTheDocumentItsCreatorAndTheVersion)
{
    const Bundle info = bundle(Page);
    CompatibilityPanel panel(QStringLiteral("Poster.ai"), QStringLiteral("Adobe Illustrator CS7"), info);
    EXPECT_TRUE(panel.titleText().contains(QStringLiteral("Poster.ai")));
    EXPECT_TRUE(panel.titleText().contains(QStringLiteral("Adobe Illustrator CS7")));
    // "CS7" occurs only in the creator, so this fixes the order: document first, creator after it.
    EXPECT_LT(panel.titleText().indexOf(QStringLiteral("Poster.ai")), panel.titleText().indexOf(QStringLiteral("CS7")));
    EXPECT_TRUE(panel.versionText().contains(QStringLiteral("3.0.1")));
    EXPECT_FALSE(panel.titleText().contains(QStringLiteral("%@")));

    // The setters refresh the texts; a title holding "%@" is shown as it is.
    panel.setDocumentTitle(QStringLiteral("100%@.ai"));
    // Changing the creator after the title catches a text filled by successive replacements, where
    // the creator would land in the title's own "%@".
    panel.setDocumentCreator(QStringLiteral("Adobe Illustrator 30"));
    EXPECT_TRUE(panel.titleText().contains(QStringLiteral("100%@.ai")));
    EXPECT_TRUE(panel.titleText().contains(QStringLiteral("Adobe Illustrator 30")));
    EXPECT_EQ(panel.documentCreator(), QStringLiteral("Adobe Illustrator 30"));
    EXPECT_TRUE(panel.compatibilityUrl().contains(QStringLiteral("docCreatorTool=Adobe%20Illustrator%2030")));
}

TEST(CompatibilityPanelTest, TheButtonOpensTheEscapedPageAndLeavesThePanelOpen)
{
    const Bundle info = bundle(Page);
    CompatibilityPanel panel(QStringLiteral("a.ai"), QStringLiteral("Illustrator\u00ae 27 & more"), info);
    QList<QUrl> opened;
    // The opener takes the place of a real browser: it records the URL and reports success.
    panel.setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(panel.canOpenCompatibilityPage());
    panel.show();
    auto *button = panel.findChild<QPushButton *>(QStringLiteral("checkForUpdateButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(opened.size(), 1);
    // The ® becomes its UTF-8 bytes %C2%AE, and the & in the creator becomes %26, so it cannot
    // begin a new query parameter. FullyEncoded keeps the escapes in the compared string.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              Page + QStringLiteral("?appVersion=3.0.1&docCreatorTool=Illustrator%C2%AE%2027%20%26%20more&platform=mac&docStatus=unsupported"));
    EXPECT_TRUE(panel.isVisible());
}

TEST(CompatibilityPanelTest, WithoutAPageTheButtonIsDisabled)
{
    for (const QString &page : {QString(), QStringLiteral("")}) {
        const Bundle info = bundle(page);
        CompatibilityPanel panel(QStringLiteral("a.ai"), QStringLiteral("CS7"), info);
        bool opened = false;
        panel.setUrlOpener([&](const QUrl &) { return opened = true; });
        EXPECT_FALSE(panel.canOpenCompatibilityPage());
        // Called directly because a click on a disabled button does nothing; the method itself has
        // to refuse as well.
        panel.checkForUpdate();
        EXPECT_FALSE(opened) << "nothing to open, not \"?appVersion=...\" on its own";
    }
}

TEST(CompatibilityPanelTest, ItRunsModallyUntilClosedByEscapeOrItsButton)
{
    const Bundle info = bundle(Page);
    for (bool byButton : {false, true}) {
        CompatibilityPanel panel(QStringLiteral("a.ai"), QStringLiteral("CS7"), info);
        bool sawModal = false;
        // Set up before showOnMainScreen, which blocks. The flag stays false if the callback never
        // ran or met another panel, so the check afterwards covers that too.
        whenPanelIsUp([&](CompatibilityPanel *up) {
            sawModal = up == &panel && up->windowModality() == Qt::ApplicationModal
                       && (up->windowFlags() & Qt::WindowCloseButtonHint);
            if (byButton)
                up->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            else
                pressEscape(up);
        });
        panel.showOnMainScreen(); // returns once closed
        EXPECT_TRUE(sawModal);
        EXPECT_FALSE(panel.isVisible());
    }
}

TEST(CompatibilityPanelTest, OverAWindowItIsCentredOnIt)
{
    QWidget window;
    window.setGeometry(40, 60, 700, 500);
    window.show();
    kestora::test::processEventsUntil([&] { return window.isVisible(); });
    const Bundle info = bundle(Page);
    CompatibilityPanel panel(QStringLiteral("Poster.ai"), QStringLiteral("Adobe Illustrator CS7"), info, &window);
    QRect shownAt;
    whenPanelIsUp([&](CompatibilityPanel *up) {
        // The geometry is taken while the panel is up; reject() then ends the modal run so that
        // showForWindow can return.
        shownAt = up->geometry();
        kestora::test::snapshot(QStringLiteral("compatibility-panel"));
        up->reject();
    });
    panel.showForWindow(&window);
    // The placement is in fractions of a pixel, and toAlignedRect gives the smallest whole-pixel
    // rectangle that contains it.
    const QRectF expected = CompatibilityPanelPlacement::overWindow(
        panel.size(), window.frameGeometry(), window.screen()->geometry());
    EXPECT_EQ(shownAt, expected.toAlignedRect());
    // Compared as QRectF because QRect::center() rounds to whole pixels and would hide a
    // half-pixel offset.
    EXPECT_EQ(QRectF(shownAt).center(), QRectF(window.frameGeometry()).center());
}

TEST(CompatibilityPanelTest, AScanWorkerWaitsForThePanelTheUserCloses)
{
    VDQNSetCompatibilityPanelPresenter(std::make_shared<CompatibilityPanelPresenter>(Bundle::main()));
    QString shownTitle;
    // The timer belongs to the thread that creates it, so it is started here, where the panel is
    // shown, and not in the worker.
    whenPanelIsUp([&](CompatibilityPanel *up) {
        shownTitle = up->titleText();
        pressEscape(up);
    });
    // Atomic because the worker writes it while this thread polls it.
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        VDQNShowCompatibilityPanel(QStringLiteral("Flyer.ai"), QStringLiteral("Adobe Illustrator CS7"), nullptr);
        returned = true;
    });
    // Events must be processed before the join: the worker waits for a panel that this thread
    // runs, so joining first would leave each waiting for the other.
    kestora::test::processEventsUntil([&] { return returned.load(); }, 10000);
    worker.join();
    // The presenter is shared by the whole process, so it is taken away for later tests, and only
    // after the join, when the worker is done with it.
    VDQNSetCompatibilityPanelPresenter(nullptr);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(shownTitle.contains(QStringLiteral("Flyer.ai")));
}

} // namespace
