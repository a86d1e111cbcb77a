// The licence-agreement consent (when it is asked, what Agree stores, Disagree at launch and
// from the menu) and the about window (its version line, its picture, a click closing it).

#include "app/AboutController.h"
#include "app/AppController.h"
#include "app/LicenseAgreementController.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace kestora;
using app::ConsentResult;

namespace {

// Makes a bundle with fixed name and version entries and, when version is valid, the agreement
// version under its key. An invalid QVariant leaves that key out altogether, which is how the
// tests get a bundle that names no agreement version.
platform::Bundle bundleWithAgreement(const QVariant &version)
{
    QVariantMap info{{QStringLiteral("CFBundleName"), QStringLiteral("Kestora")},
                     {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0.1")}};
    if (version.isValid())
        info.insert(app::kBundleLicenseAgreementVersionKey, version);
    // The main bundle's resources: the agreement's text and the about picture.
    return platform::Bundle(info, QStringLiteral(":/"));
}

// One row of the consent table: what the user agreed to before, what the bundle offers now, and
// whether the agreement must be asked. Either side can be absent, so a row can also cover a first
// launch or an unversioned bundle.
struct ConsentCase {
    std::optional<QVariant> stored; // none: nothing stored
    QVariant bundle;                // invalid: the bundle names no version
    bool asked;
};

// Stored and bundle versions compare as numbers: "1.2" is newer than "1.10".
const ConsentCase kConsentCases[] = {
    {std::nullopt, QStringLiteral("1.0"), true},
    {QStringLiteral("1.1"), QStringLiteral("1.2"), true},
    {QStringLiteral("1.2"), QStringLiteral("1.10"), false},
    {QStringLiteral("1.2"), QStringLiteral("1.2"), false},
    {QVariant(1.2), QStringLiteral("1.2"), false},
    {QStringLiteral("1.2"), QVariant(), false},
    {QStringLiteral("abc"), QStringLiteral("1.0"), true},
    {QStringLiteral("1,5"), QStringLiteral("1.5"), true},
    {std::nullopt, QVariant(), true},
};

// Not a gtest fixture itself: the two test classes below each combine it with a different gtest
// base, so the same table runs under the usual locale and under a German one.
class ConsentFixture {
protected:
    // Must stay declared before defaults, whose file path is built from it. Members are destroyed
    // in reverse order, so the directory also outlasts the defaults that use it.
    QTemporaryDir dir;
    platform::Defaults defaults{dir.filePath(QStringLiteral("d.ini"))};

    void expectConsentTable()
    {
        for (const ConsentCase &c : kConsentCases) {
            const QString label = (c.stored ? c.stored->toString() : QStringLiteral("(none)")) + QStringLiteral(" / ")
                + (c.bundle.isValid() ? c.bundle.toString() : QStringLiteral("(none)"));
            // All rows share one defaults object. Without this, a row with nothing stored would
            // see the value of the row before it: the last row would find "1,5" instead of
            // nothing.
            defaults.remove(app::kLastAgreedLicenseAgreementKey);
            if (c.stored)
                defaults.setValue(app::kLastAgreedLicenseAgreementKey, *c.stored);
            // With "1.2" stored and "1.10" in the bundle the numbers are 1.2 and 1.1, so the user
            // has agreed to the newer one and is not asked. With "1,5" against "1.5" they are 1
            // and 1.5, so the user is asked.
            EXPECT_EQ(app::shouldShowLicenseAgreement(defaults, bundleWithAgreement(c.bundle)), c.asked)
                << qPrintable(label);
        }
    }
};

class Consent : public ::testing::Test, public ConsentFixture {};
class ConsentInGerman : public test::GermanNumericLocaleTest, public ConsentFixture {};

// Presses a button of the next modal window once its event loop runs.
void pressWhenShown(const std::function<QAbstractButton *()> &button)
{
    // The zero timer fires only when an event loop runs, so this has to be called before the modal
    // call that blocks. The button is looked up at that moment, not when the timer is set;
    // whatever the function captures by reference must still be alive then. A null button presses
    // nothing.
    QTimer::singleShot(0, [button] {
        if (QAbstractButton *b = button())
            b->click();
    });
}

} // namespace

TEST_F(Consent, AskedWhenNothingOrAnOlderVersionIsStored)
{
    expectConsentTable();
}

// "1,5" reads as 1 whatever the locale, and "1.5" as 1.5 even under a German one.
TEST_F(ConsentInGerman, VersionsReadTheSameUnderADecimalCommaLocale)
{
    expectConsentTable();
}

TEST_F(Consent, AgreeStoresTheBundlesVersionAsItIsAndTheNextLaunchDoesNotAsk)
{
    // One version is text and the other a number, so the comparison after agreeing also covers the
    // type in which the value is kept, not just its digits.
    for (const QVariant &version : {QVariant(QStringLiteral("1.0")), QVariant(2.5)}) {
        defaults.remove(app::kLastAgreedLicenseAgreementKey);
        const platform::Bundle bundle = bundleWithAgreement(version);
        ASSERT_TRUE(LicenseAgreementController::shouldShowLicenseAgreement(defaults, bundle));
        LicenseAgreementController controller(defaults, bundle);
        pressWhenShown([&] { return controller.agreeButton(); });
        EXPECT_EQ(controller.showWindow(), ConsentResult::Agreed);
        EXPECT_FALSE(controller.isVisible());
        EXPECT_EQ(defaults.objectForKey(app::kLastAgreedLicenseAgreementKey), version);
        // No press is queued for this call, so a window opening here would wait for an answer that
        // never comes.
        EXPECT_EQ(LicenseAgreementController::showLicenseAgreementIfNeeded(defaults, bundle), ConsentResult::Agreed)
            << "not asked again: no window to answer";
    }
    // Without a bundle version nothing is stored, and the next launch asks again.
    defaults.remove(app::kLastAgreedLicenseAgreementKey);
    // The empty braces make an invalid QVariant, so there is no version that agreeing could
    // record.
    const platform::Bundle unversioned = bundleWithAgreement({});
    LicenseAgreementController controller(defaults, unversioned);
    pressWhenShown([&] { return controller.agreeButton(); });
    EXPECT_EQ(controller.showWindow(), ConsentResult::Agreed);
    EXPECT_FALSE(defaults.hasStoredValue(app::kLastAgreedLicenseAgreementKey));
    EXPECT_TRUE(app::shouldShowLicenseAgreement(defaults, unversioned));
}

TEST_F(Consent, TheWindowShowsTheAgreementText)
{
    const platform::Bundle bundle = bundleWithAgreement(QStringLiteral("1.0"));
    LicenseAgreementController controller(defaults, bundle);
    const QString text = controller.licTextView()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Kestora End-User License Agreement"))) << qPrintable(text.left(200));
    EXPECT_TRUE(text.contains(QStringLiteral("WITHOUT WARRANTY")));
    // The picture is taken only when a screenshot folder is set. show() is used because
    // showWindow() would block until a button is pressed.
    if (!test::screenshotFolder().isEmpty()) {
        controller.show();
        test::snapshot(QStringLiteral("consent-window"));
    }
}

TEST_F(Consent, DisagreeAtLaunchEndsTheProgramBeforeItsEventLoopAndStoresNothing)
{
    const platform::Bundle bundle = bundleWithAgreement(QStringLiteral("1.0"));
    AppController controller(defaults, bundle);
    bool asked = false;
    // Replaces the launch's consent step with one that notes it was reached. The real window is
    // made inside showLicenseAgreementIfNeeded, so the queued press has no pointer to it and
    // searches the visible top-level widgets instead.
    controller.setLicenseAgreement([&] {
        asked = true;
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *consent = qobject_cast<LicenseAgreementController *>(w); consent && consent->isVisible())
                    consent->disagreeButton()->click();
        });
        return LicenseAgreementController::showLicenseAgreementIfNeeded(defaults, bundle) == ConsentResult::Agreed;
    });
    ASSERT_TRUE(controller.start(platform::SupportedSystemRange{QStringLiteral("Linux"), {6, 1, 0}, {4, 11, 0}, {}})
                    .proceed);
    controller.applicationDidFinishLaunching();
    // Guards the checks below: they would prove nothing about refusing if the launch had stopped
    // without asking.
    EXPECT_TRUE(asked);
    EXPECT_FALSE(controller.launchResult().proceed) << "main returns before the event loop";
    // Refusing counts as an ordinary end of the program, not as a failure.
    EXPECT_EQ(controller.launchResult().exitStatus, 0);
    EXPECT_FALSE(defaults.hasStoredValue(app::kLastAgreedLicenseAgreementKey));
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("Preferences Application Version")))
        << "the launch did not finish";
}

TEST_F(Consent, DisagreeFromTheMenuQuitsAndACancelledQuitKeepsTheWindowOpen)
{
    const platform::Bundle bundle = bundleWithAgreement(QStringLiteral("1.0"));
    AppController controller(defaults, bundle);
    std::vector<bool> answers{false, true}; // the first quit is cancelled by a document
    int quits = 0;
    // Stands in for the real quit so that the test process survives. Each request takes the next
    // answer, first false and then true; a third would make at() throw.
    controller.setTerminator([&] { return answers.at(quits++); });
    std::vector<bool> visibleAfterPress;
    // Runs inside the panel's modal loop, hence queued before the panel is shown. The first press
    // gets false and the window stays; the second gets true and the window goes, which lets
    // showLicenseAgreementPanel return.
    QTimer::singleShot(0, [&] {
        LicenseAgreementController *window = controller.licenseAgreementController();
        window->disagreeButton()->click();
        // Recorded between the presses, since after the panel returns only the final state could
        // be seen.
        visibleAfterPress.push_back(window->isVisible());
        window->disagreeButton()->click();
        visibleAfterPress.push_back(window->isVisible());
    });
    controller.showLicenseAgreementPanel();
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(visibleAfterPress, (std::vector<bool>{true, false}));
    EXPECT_FALSE(defaults.hasStoredValue(app::kLastAgreedLicenseAgreementKey));
}

TEST(AboutWindow, TheVersionLineCarriesTheBuildWhenThereIsOne)
{
    const platform::Bundle both(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.1")},
                                            {QStringLiteral("CFBundleVersion"), QStringLiteral("310")}},
                                QStringLiteral(":/"));
    const platform::Bundle shortOnly(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.1")}},
                                     QStringLiteral(":/"));
    EXPECT_EQ(app::aboutVersionLine(both), QStringLiteral("Version 3.1 (v310)"));
    EXPECT_EQ(app::aboutVersionLine(shortOnly), QStringLiteral("Version 3.1"));
    AboutController about(both);
    EXPECT_EQ(about.verInfoField()->text(), QStringLiteral("Version 3.1 (v310)"));
}

TEST(AboutWindow, APictureInAFramelessWindowThatAClickCloses)
{
    const platform::Bundle bundle(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0.0")}},
                                  QStringLiteral(":/"));
    AboutController about(bundle);
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(about.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(about.windowTitle().isEmpty());
    ASSERT_FALSE(about.bgView()->backgroundImage().isNull()) << "the Splash Screen picture is in the bundle";
    // isVisible() would be false for any child of a window not yet shown. isVisibleTo tells
    // whether the button would appear once the window does, so it can be checked before and after
    // the opener is set.
    EXPECT_FALSE(about.websiteButton()->isVisibleTo(&about)) << "no web page to visit";

    int visits = 0;
    about.setWebsiteOpener([&visits] { ++visits; });
    EXPECT_TRUE(about.websiteButton()->isVisibleTo(&about));
    bool closedByClick = false;
    QTimer::singleShot(0, [&] {
        test::snapshot(QStringLiteral("about-window"));
        // The button goes first, while the window is still open; the click on the picture then
        // closes it. The single visit counted below shows that the second click did not open the
        // page too.
        about.websiteButton()->click();
        QTest::mouseClick(about.bgView(), Qt::LeftButton, {}, QPoint(40, 40));
        closedByClick = !about.isVisible();
    });
    about.showWindow(); // returns once the click has ended the modal run
    EXPECT_TRUE(closedByClick);
    EXPECT_EQ(visits, 1);

    // The view draws the whole picture scaled into itself.
    const QImage drawn = about.bgView()->grab().toImage();
    // The expected picture is stretched to the size of the grabbed image, ignoring its
    // proportions, so that one point can be compared in both.
    const QImage picture = about.bgView()->backgroundImage().scaled(drawn.size(), Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation);
    const QPoint centre(drawn.width() / 2, drawn.height() / 3);
    // The view and this test scale the picture separately, so the colours may differ slightly:
    // less than 24 of 255 steps is accepted.
    EXPECT_LT(std::abs(qRed(drawn.pixel(centre)) - qRed(picture.pixel(centre))), 24);
    EXPECT_LT(std::abs(qBlue(drawn.pixel(centre)) - qBlue(picture.pixel(centre))), 24);
}

TEST(AboutWindow, AStartupWindowReturnsAtOnceAndAClickEndsItsSession)
{
    const platform::Bundle bundle(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0.0")}},
                                  QStringLiteral(":/"));
    AboutController about(bundle);
    // Unlike showWindow() this does not wait for the click, so the test can check the open window
    // and click it directly, without a timer.
    about.showStartupWindow();
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(about.isStartup());
    EXPECT_EQ(about.windowModality(), Qt::ApplicationModal);
    QTest::mouseClick(about.bgView(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.isStartup());
}
