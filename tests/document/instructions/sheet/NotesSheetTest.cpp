/*
 * Drives the notes sheet as a user would, over a real window: settings go in through the
 * constructor, widgets are found by object name and edited, and the settings are read back.
 * Closing runs through one check of the file name, which either cleans the name and lets the sheet
 * close or raises an alert and keeps it open. Alerts go to a list in the fixture, so no message
 * box can block a run. The widget object names are therefore part of what these tests depend on.
 */
#include "document/NotesSheet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Every text field has a value of its own, so two fields mixed up between sheet and settings would
// break the comparison.
CollectionSettings sample()
{
    CollectionSettings s;
    s.includeInstructions = 1;
    s.includeContactInfo = 0;
    s.includeNotes = -1; // mixed, as a file may hold it
    s.includeLog = 1;
    s.instructionsFilename = QStringLiteral("Job 12");
    s.ciContact = QStringLiteral("Ann");
    s.ciCompany = QStringLiteral("Co");
    s.ciAddress1 = QStringLiteral("a1");
    s.ciAddress2 = QStringLiteral("a2");
    s.ciAddress3 = QStringLiteral("a3");
    s.ciPhone = QStringLiteral("p");
    s.ciMobile = QStringLiteral("m");
    s.ciFax = QStringLiteral("f");
    s.ciEmail = QStringLiteral("e");
    s.notesText = QStringLiteral("line one\nline two");
    return s;
}

class NotesSheetTest : public ::testing::Test {
protected:
    // The parent is sized and shown first, because the sheet is opened over it as a window-modal
    // dialog.
    NotesSheetTest()
    {
        window.resize(900, 700);
        window.show();
    }

    // The alert callback captures the fixture and the sheet has the fixture's window as parent.
    // Tests keep the sheet in a local variable, so it is gone before either of them.
    std::unique_ptr<NotesSheet> makeSheet(const CollectionSettings &settings)
    {
        return std::make_unique<NotesSheet>(&window, settings, QStringLiteral("Job 12"),
                                            [this](QWidget *, const QString &title, const QString &message) {
                                                alerts.append(title + QStringLiteral(" | ") + message);
                                            });
    }

    static QLineEdit *filenameField(NotesSheet &sheet) { return sheet.findChild<QLineEdit *>(QStringLiteral("notesFilename")); }

    QMainWindow window;
    QStringList alerts;
};

TEST_F(NotesSheetTest, ShowsAndGivesBackEverySetting)
{
    const auto sheet = makeSheet(sample());
    EXPECT_EQ(sheet->settings(), sample());
    sheet->findChild<QPlainTextEdit *>(QStringLiteral("notesSheetTextView"))->setPlainText(QStringLiteral("new"));
    sheet->findChild<QLineEdit *>(QStringLiteral("notesCIFax"))->setText(QStringLiteral("fax"));
    const CollectionSettings edited = sheet->settings();
    EXPECT_EQ(edited.notesText, QStringLiteral("new"));
    EXPECT_EQ(edited.ciFax, QStringLiteral("fax"));
    // Editing other fields must not turn the mixed state into plain on or off.
    EXPECT_EQ(edited.includeNotes, -1);
}

TEST_F(NotesSheetTest, ClosingCleansTheNameAndAnEmptyNameKeepsItOpenWhileTheBoxIsOn)
{
    const auto sheet = makeSheet(sample());
    sheet->showNotes();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // The box is on in sample(), so an empty name blocks closing. Both ways out are tried, the
    // sheet's own action and reject(), and each raises one alert, hence two.
    filenameField(*sheet)->setText(QString());
    EXPECT_FALSE(sheet->notesAction());
    sheet->reject(); // Escape takes the same way
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0], QStringLiteral("Error - Enter a valid filename | The insturctions file will be unable to be created unless a valid filename is entered."));

    filenameField(*sheet)->setText(QStringLiteral("a/b:c"));
    sheet->findChild<QPushButton *>(QStringLiteral("doneButton"))->click();
    EXPECT_FALSE(sheet->isVisible());
    // The cleaned name is written back into the settings, not just used for the check.
    EXPECT_EQ(sheet->settings().instructionsFilename, QStringLiteral("a-b-c.txt"));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(NotesSheetTest, EmptyNameIsAcceptedWithTheBoxOff)
{
    // The same empty name as above, but nothing will be written with the box off, so it may stay
    // empty.
    CollectionSettings s = sample();
    s.includeInstructions = 0;
    s.instructionsFilename = QString();
    const auto sheet = makeSheet(s);
    sheet->showNotes();
    EXPECT_TRUE(sheet->notesAction());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(sheet->settings().instructionsFilename.isEmpty());
}

// With KESTORA_SCREENSHOT_DIR set (a run under Xvfb), the sheet over its window is saved there.
TEST_F(NotesSheetTest, ScreenshotWhenAsked)
{
    const QString dir = qEnvironmentVariable("KESTORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTORA_SCREENSHOT_DIR is not set";
    const auto sheet = makeSheet(sample());
    sheet->showNotes();
    // Lets pending layout and paint events run before the sheet is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->grab().save(dir + QStringLiteral("/notes-sheet.png")));
}

TEST(NotesSheetSize, LargerOfMinimumAndWindowLess100PerAxis)
{
    // Each axis is worked out alone: 900 - 100 = 800 and 700 - 100 = 600 both exceed the minimum.
    // In the next check 500 - 100 = 400 is below 480, so the width stays at the minimum while the
    // height becomes 800.
    EXPECT_EQ(NotesSheet::contentSizeFor(QSize(480, 440), QSize(900, 700)), QSize(800, 600));
    EXPECT_EQ(NotesSheet::contentSizeFor(QSize(480, 440), QSize(500, 900)), QSize(480, 800));
    EXPECT_EQ(NotesSheet::contentSizeFor(QSize(480, 440), QSize(100, 100)), QSize(480, 440));
}

} // namespace

namespace {

TEST_F(NotesSheetTest, EmptyFieldsShowTheirPlaceholders)
{
    const auto sheet = makeSheet(CollectionSettings());
    // Keyed by object name; a renamed field fails at the null check with its name in the message
    // and is not dereferenced.
    const struct {
        const char *field;
        const char *placeholder;
    } cases[] = {
        {"notesFilename", "Filename"},         {"notesCIContact", "Contact Name"},
        {"notesCICompany", "Company Name"},    {"notesCIAddress1", "Street Adress"},
        {"notesCIAddress2", "Suite Number"},   {"notesCIAddress3", "City, State Zip"},
        {"notesCIPhone", "Phone Number"},      {"notesCIMobile", "Cell Phone Number"},
        {"notesCIFax", "Fax Number"},          {"notesCIEmail", "Email Address"},
    };
    for (const auto &c : cases) {
        const auto *field = sheet->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_EQ(field->placeholderText(), QString::fromLatin1(c.placeholder)) << c.field;
        EXPECT_TRUE(field->text().isEmpty()) << "the placeholder is never the value: " << c.field;
    }
}

} // namespace
