// The defaults table: every key with its registered value, and the registration's merge.

#include "app/DefaultsTable.h"
#include "platform/core/Defaults.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

using kestora::app::KSRegisterDefaults;
using kestora::app::registrationDefaults;

// The check runs both ways: each listed key must be registered with its value, and the size
// comparison at the end catches a registered key that is missing from the list. A default that is
// added, removed or changed therefore needs the same change in cases.
TEST(DefaultsTable, EveryKeyHasItsRegisteredValue)
{
    // The version passed in is the value expected under "Preferences Application Version"; the
    // next test registers "3.1" and reads that back, so a fixed version could not pass both.
    const QVariantMap table = registrationDefaults(QStringLiteral("3.0.0"));
    struct Case {
        const char *key;
        QVariant value;
    };
    const QString empty = QStringLiteral("");
    const Case cases[] = {
        {"Preferences Application Version", QStringLiteral("3.0.0")},
        {"New Document At Startup", true},
        {"Documents Open with Info Shown", true},
        {"Ask To Save Modified Untitled Documents Before Closing", true},
        {"Documents Open with Cover Flow", true},
        {"Include Instructions", true},
        {"Instructions Filename", QStringLiteral("Instructions.txt")},
        {"Include Notes", true},
        {"Default Notes", empty},
        {"Include Contact Info", true},
        {"Contact Info Contact", empty},
        {"Contact Info Company", empty},
        {"Contact Info Address 1", empty},
        {"Contact Info Address 2", empty},
        {"Contact Info Address 3", empty},
        {"Contact Info Phone", empty},
        {"Contact Info Mobile", empty},
        {"Contact Info Fax", empty},
        {"Contact Info Email", empty},
        {"Include Log", true},
        {"Scan Document When Added", true},
        {"Scan Placed Images For Fonts", true},
        {"Scan for Embedded Images", true},
        {"Reveal Folder After Collection", true},
        {"Locate Missing Images in Same Folder as Document", true},
        {"Enable Deep Scanning", false},
        {"Auto Activate Missing Fonts", true},
        {"Locate File Default Search Scopes", QVariantList{QStringLiteral("kMDQueryScopeHome")}},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // value() on a missing key gives an invalid QVariant, so presence is asserted first. A
        // missing key ends the test here, while a wrong value is recorded and the loop goes on.
        ASSERT_TRUE(table.contains(key)) << c.key;
        EXPECT_EQ(table.value(key), c.value) << c.key;
    }
    // The listed keys are distinct and were all found above, so equal sizes leave no room for an
    // extra one.
    EXPECT_EQ(table.size(), qsizetype(std::size(cases))) << "a key is registered that the table doesn't list";
    for (const char *unregistered : {"Check for update at startup", "Custom Name of Fonts Folder",
                                     "Custom Name of Images Folder", "Show At Startup Entries",
                                     "Last Agreed Software License Agreement", "NSToolbar Configuration myToolbar"})
        EXPECT_FALSE(table.contains(QString::fromLatin1(unregistered))) << unregistered;
}

TEST(DefaultsTable, PaneDictionariesDoNotOverlapAndRegistrationReadsBack)
{
    const QVariantMap panes[] = {kestora::app::PrefGeneralControllerUserDefaults(),
                                 kestora::app::PrefProcessingControllerUserDefaults(),
                                 kestora::app::PrefDefaultsControllerUserDefaults()};
    // Starting j at i + 1 compares the pairs 0-1, 0-2 and 1-2 once each and never a pane with
    // itself. A key in two panes could keep only one of its values once they share a map.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            for (const QString &key : panes[i].keys())
                EXPECT_FALSE(panes[j].contains(key)) << qPrintable(key) << " is in two panes";

    // A fresh directory means no value is stored yet, so the first reads below can only come from
    // the registration. Declared before defaults, it is also destroyed after it.
    QTemporaryDir dir;
    kestora::platform::Defaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    KSRegisterDefaults(defaults, QStringLiteral("3.1"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Preferences Application Version")), QStringLiteral("3.1"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Scan Document When Added")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Enable Deep Scanning")));
    // This key is not registered, so false is what a read without any value gives; for the deep
    // scanning key above, false is the registered value.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Check for update at startup")));
    // A stored value wins over the registered one; removing it falls back.
    defaults.setBool(QStringLiteral("Include Log"), false);
    // The key is registered as true, so storing false makes it visible which of the two values a
    // read returns.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Include Log")));
    defaults.remove(QStringLiteral("Include Log"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Include Log")));
}
