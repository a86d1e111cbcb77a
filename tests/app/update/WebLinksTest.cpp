// The application delegate's update command and web links: what opens, what is disabled
// without an address, and the reachability question start-up asks.

#include "app/AppController.h"
#include "app/UpdateCheck.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/StandardMenus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>

using namespace kestora;

namespace {

// Drives the application delegate with bundles built in memory, a fake host check that answers
// from the event loop, and an opener that records addresses instead of launching a browser. The
// fixture wires these into a controller and lets it fill an empty menu bar; the tests then find
// commands by id, trigger them and read what was recorded. The settings, the fake and the list of
// opened addresses are shared by the controllers of one test, so the list is cleared between two
// controllers. Results that may arrive late are waited for by pumping events.
class AnsweringReachability : public platform::Reachability {
public:
    QStringList asked;
    void checkHost(const QString &host, Answer answer) override
    {
        // Noted at once, before the answer is queued, so the last entry is the host of the latest
        // call even while its answer is pending.
        asked << host;
        // Queued, so the answer does not run inside checkHost and a test has to pump events to see
        // it. The lambda keeps its own copy of the answer function, because the parameter is gone
        // by the time it runs.
        QMetaObject::invokeMethod(qApp, [answer, up = !host.isEmpty()] { answer(up); }, Qt::QueuedConnection);
    }
};

// Returns the first command with this id, or null. The pointer leads into the bar passed in, so it
// holds only while that bar lives and its command lists stay unchanged.
platform::MenuCommand *findCommand(platform::MenuBarSpec &menus, const char *id)
{
    for (platform::MenuSpec &menu : menus)
        for (platform::MenuCommand &command : menu.commands)
            if (command.id == QLatin1String(id))
                return &command;
    return nullptr;
}

class WebLinks : public test::TempDirTest {
protected:
    platform::Defaults defaults{path(QStringLiteral("d.ini"))};
    // Controllers get this by address; they are locals of the test bodies and so are destroyed
    // before the fixture.
    AnsweringReachability reachability;
    std::vector<QUrl> opened;

    std::unique_ptr<AppController> controllerWith(const platform::Bundle &bundle)
    {
        auto controller = std::make_unique<AppController>(defaults, bundle);
        controller->setUrlOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
        controller->setReachability(&reachability);
        return controller;
    }
    static platform::MenuBarSpec menusOf(AppController &controller)
    {
        // Both menus start empty, so a command found later was added by addMenuCommands.
        platform::MenuBarSpec menus{{QStringLiteral("edit"), QStringLiteral("Edit"), {}},
                                    {QStringLiteral("help"), QStringLiteral("Help"), {}}};
        controller.addMenuCommands(menus);
        return menus;
    }
};

} // namespace

TEST_F(WebLinks, EachLinkOpensItsAddressAndIsDisabledWithoutOne)
{
    const platform::Bundle full(QVariantMap{{QStringLiteral("VDAppURL"), QStringLiteral("https://kestora.example/")},
                                            {QStringLiteral("VDSupportURL"), QStringLiteral("https://kestora.example/help")}},
                                QStringLiteral(":/"));
    // An empty string and one of blanks only: both have to count as no address.
    const platform::Bundle empty(QVariantMap{{QStringLiteral("VDAppURL"), QString()},
                                             {QStringLiteral("VDSupportURL"), QStringLiteral("  ")}},
                                 QStringLiteral(":/"));
    const auto withAddresses = controllerWith(full);
    platform::MenuBarSpec menus = menusOf(*withAddresses);
    for (const char *id : {"visitWebsite", "visitFeedbackAndSupport", "checkForUpdate"}) {
        platform::MenuCommand *command = findCommand(menus, id);
        ASSERT_TRUE(command) << id;
        // A command without an isEnabled function counts as enabled, so the function is called
        // only where it is set.
        EXPECT_TRUE(!command->isEnabled || command->isEnabled()) << id;
    }
    // The website is opened through the menu and then through the action itself, hence the same
    // address twice in the expected list.
    findCommand(menus, "visitWebsite")->trigger();
    withAddresses->visitWebsiteAction();
    findCommand(menus, "visitFeedbackAndSupport")->trigger();
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://kestora.example/")),
                                         QUrl(QStringLiteral("https://kestora.example/")),
                                         QUrl(QStringLiteral("https://kestora.example/help"))}));

    opened.clear();
    const auto without = controllerWith(empty);
    platform::MenuBarSpec bare = menusOf(*without);
    for (const char *id : {"visitWebsite", "visitFeedbackAndSupport"}) {
        platform::MenuCommand *command = findCommand(bare, id);
        // Here the function itself is required: without it the command could not be shown as
        // disabled.
        ASSERT_TRUE(command && command->isEnabled) << id;
        EXPECT_FALSE(command->isEnabled()) << id;
        // Triggered although disabled: the handler must open nothing by itself and not rely on the
        // menu to hold it back.
        command->trigger();
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(WebLinks, TheUpdateCommandTellsPlainlyThatThereIsNoServer)
{
    const platform::Bundle bundle(QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Kestora")},
                                              {QStringLiteral("VDUpdateURL"), QString()}},
                                  QStringLiteral(":/"));
    const auto controller = controllerWith(bundle);
    std::vector<app::UpdateAlert> alerts;
    controller->updateChecker().setPresenter([&](const app::UpdateAlert &alert) {
        alerts.push_back(alert);
        return true;
    });
    platform::MenuBarSpec menus = menusOf(*controller);
    findCommand(menus, "checkForUpdate")->trigger();
    test::processEventsUntil([&] { return !alerts.empty(); });
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].outcome, app::UpdateOutcome::NotConfigured);
    EXPECT_EQ(alerts[0].message,
              QStringLiteral("This copy of Kestora names no update server, so it cannot check for a newer version."));
    EXPECT_TRUE(opened.empty());

    // The automatic check stays quiet, and is off unless the user turned it on.
    controller->autoCheckForUpdate();
    defaults.setBool(QStringLiteral("Check for update at startup"), true);
    controller->autoCheckForUpdate();
    // Waits for the checking to end rather than for an alert, since no second alert is expected.
    test::processEventsUntil([&] { return !controller->updateChecker().isChecking(); });
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(WebLinks, BeingOnlineIsAskedOfTheBundlesTestHost)
{
    for (const char *host : {"updates.kestora.example", ""}) {
        const platform::Bundle bundle(QVariantMap{{QStringLiteral("VDUpdateTestURL"), QString::fromLatin1(host)}},
                                      QStringLiteral(":/"));
        const auto controller = controllerWith(bundle);
        std::optional<bool> online;
        controller->connectedToInternet([&](bool up) { online = up; });
        // The optional tells "no answer yet" from "answered no", so the wait also works for the
        // empty host.
        test::processEventsUntil([&] { return online.has_value(); });
        // True for the named host and false for the empty one. If the wait runs out, the optional
        // is still empty and equals neither.
        EXPECT_EQ(online, *host != '\0') << host;
        // The empty host must be passed on as well: if the second round skipped the question, the
        // first host would still be last.
        EXPECT_EQ(reachability.asked.back(), QString::fromLatin1(host));
    }
}
