// The collection window's info table and drawer over records whose loads and announcements the
// test runs by hand.

#include "document/DocumentDrawer.h"
#include "document/DocumentInfoPane.h"
#include "tests/document/window/MyDocumentTestSupport.h"
#include "tests/inspection/entryinfo/EntryInfoFakes.h"
#include "model/KSDocFileServices.h"
#include "platform/core/Bundle.h"
#include "widgets/KSImageView.h"
#include "widgets/KSOutlineView.h"

#include "widgets/KSProgressSpinner.h"
#include "widgets/VDTextField.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

using kestora::test::spinUntil;

namespace {

// File icons of one colour, and the bundle's own images, as the application has them.
class BundleImages : public KSImageProvider {
public:
    // The path is ignored, so a file that does not exist gets an icon too. A new QImage has
    // undefined pixels until it is filled.
    QImage iconForFile(const QString &) override
    {
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::darkCyan);
        return icon;
    }
    QImage namedImage(const QString &name) override
    {
        // A path that leads to no readable image gives a null QImage, not an error.
        return QImage(kestora::platform::Bundle::main().pathForImageResource(name));
    }
};

// Opens a collection window on one document with three children: an image that exists, an image
// whose file was never made and a Fonts group. The info loads go through a manual manager, so a
// test can look at the window while they are pending, after they ended, and after they were
// announced.
class DocumentInfoPaneTest : public kestora::test::MyDocumentTest {
protected:
    void SetUp() override
    {
        // Set before the window is made, because the window may ask for icons as soon as it shows
        // entries.
        KSDocFileServices::setImageProvider(&images);
        MyDocumentServices s = services();
        // The manual manager must replace the usual one before the document is constructed from
        // these services.
        s.infoManager = records.manager.get();
        doc = std::make_unique<MyDocument>(s);
        doc->showWindows();
        doc->window()->activateWindow();
        document = doc->addDocument(makeFile(QStringLiteral("Poster.ai")));
        // QByteArrayLiteral keeps the explicit zero byte, so the content is the four bytes that
        // open a little-endian TIFF file, with no picture behind them.
        image = KSDocFile::docFileWithPath(makeFile(QStringLiteral("photo.tif"), QByteArrayLiteral("II*\0")), KSDocTypeImage);
        // The path lies in the test's directory but nothing is written there, which makes the
        // entry a missing one.
        missing = KSDocFile::docFileWithPath(path(QStringLiteral("gone.tif")), KSDocTypeImage);
        fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
        // The children go in before the collection is updated and the document's row expanded, so
        // that their rows are there to be selected.
        document->addChild(image);
        document->addChild(missing);
        document->addChild(fonts);
        doc->updateCollectionFiles();
        doc->docOutlineView()->expandItem(document);
        // The window's document owns the pane; this pointer is valid only until doc is reset.
        pane = doc->infoPane();
    }
    void TearDown() override
    {
        doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
        // The window goes first, while its image provider is still set. Clearing the provider
        // afterwards leaves no pointer to a member that is about to be destroyed.
        doc.reset();
        KSDocFileServices::setImageProvider(nullptr);
    }

    // The user clicks the rows of the documents outline.
    void userSelects(const KSDocFileList &entries)
    {
        KSOutlineView *view = doc->docOutlineView();
        view->setFocus(Qt::MouseFocusReason);
        view->deselectAll();
        view->selectItems(std::vector<OutlineItem>(entries.begin(), entries.end()), false);
        // Only a single selected row makes a current entry. With none or several selected, the
        // expected entry is null.
        const KSDocFile *expected = entries.size() == 1 ? entries.front().get() : nullptr;
        // The current entry follows the selection through the event loop, so it has to be waited
        // for. A failed ASSERT records the failure but returns only from this helper, not from the
        // calling test.
        ASSERT_TRUE(spinUntil([&] { return doc->currDocFile().get() == expected; }));
        // Runs what the change of entry left in the queue before the test looks at the widgets.
        QCoreApplication::processEvents();
    }

    // One string a row, kind first, for example "iconRow photo.tif", so a whole table can be
    // compared with one list.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (const InfoTableRows::Row &row : pane->infoTableViewData())
            texts << row.rowType + QStringLiteral(" ") + row.text;
        return texts;
    }
    // The drawer's controls by their names in its interface file.
    struct DrawerControls {
        // Looks controls up by object name and type. A control that is absent, or of another type,
        // is reported by name and comes back as null; ASSERT can't be used here because the
        // function returns a value.
        QWidget *drawer;
        template <typename T>
        T *named(const char *name) const
        {
            T *control = drawer->findChild<T *>(QString::fromLatin1(name));
            EXPECT_NE(control, nullptr) << name;
            return control;
        }
    };
    struct Drawer {
        VDTruncatingTextField *drawerTitleText, *drawerStatusTitle;
        QPlainTextEdit *drawerPathText;
        QLabel *drawerStatusText;
        QPushButton *drawerRevealButton, *drawerOpenButton, *drawerScanButton, *drawerLocateButton;
        KSImageView *drawerPreview;
        KSProgressSpinner *drawerPreviewProgressIndicator;
        QCheckBox *drawerShowPreviewCheck;
    };
    // The braces fill the struct by position, so this list must keep the order of the fields
    // above. Swapping two controls of the same type, such as two of the buttons, would still
    // compile. The lookup is made afresh at each call.
    Drawer drawer() const
    {
        const DrawerControls c{doc->drawer()};
        return {c.named<VDTruncatingTextField>("drawerTitleText"), c.named<VDTruncatingTextField>("drawerStatusTitle"),
                c.named<QPlainTextEdit>("drawerPathText"),          c.named<QLabel>("drawerStatusText"),
                c.named<QPushButton>("drawerRevealButton"),         c.named<QPushButton>("drawerOpenButton"),
                c.named<QPushButton>("drawerScanButton"),           c.named<QPushButton>("drawerLocateButton"),
                c.named<KSImageView>("drawerPreview"),              c.named<KSProgressSpinner>("drawerPreviewProgressIndicator"),
                c.named<QCheckBox>("drawerShowPreviewCheck")};
    }
    bool previewSpins() const { return drawer().drawerPreviewProgressIndicator->isAnimating(); }
    bool infoSpins() const { return pane->infoSpinner()->isAnimating(); }

    // Members are destroyed in reverse order, so the images and the manual manager, declared
    // before doc, outlast it.
    BundleImages images;
    kestora::test::ManualManager records;
    std::unique_ptr<MyDocument> doc;
    DocumentInfoPane *pane = nullptr;
    KSDocFileRef document, image, missing, fonts;
};

TEST_F(DocumentInfoPaneTest, AnImageShowsItsRowsAndPreviewOnceTheirLoadsAreAnnounced)
{
    ASSERT_NE(pane, nullptr);
    userSelects({image});
    // These three rows need only the entry itself, so they are there while both loads are pending
    // and both spinners turn.
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("iconRow photo.tif"), QStringLiteral("header Path"),
                                       QStringLiteral("row ") + image->path()}));
    EXPECT_TRUE(infoSpins());
    EXPECT_TRUE(previewSpins());
    EXPECT_EQ(drawer().drawerTitleText->text(), QStringLiteral("photo.tif"));
    EXPECT_EQ(drawer().drawerPathText->toPlainText(), image->path());

    // Ends the pending loads and announces them. The information then adds a header and a value
    // row after the first three.
    records.settle();
    EXPECT_EQ(rowTexts().mid(3), (QStringList{QStringLiteral("header Key"), QStringLiteral("row value")}));
    EXPECT_FALSE(infoSpins());
    EXPECT_FALSE(previewSpins());
    EXPECT_EQ(drawer().drawerPreview->image().size(), QSize(10, 10));

    // The table made a view of each row from its template.
    KSViewTableView *table = pane->infoTable();
    // Three rows from the entry and two from its information.
    ASSERT_EQ(table->numberOfRows(), 5);
    // Headers are the table's group rows: row 1 is the path header and row 2 the path below it.
    EXPECT_TRUE(table->isGroupRow(1));
    EXPECT_FALSE(table->isGroupRow(2));
    // The parts of a row's view are found by tag: 200 is the action button, 100 the text and 101
    // the status on the icon row.
    auto *button = viewWithTag<QToolButton>(table->viewAtRow(1), 200);
    ASSERT_NE(button, nullptr) << "the path header has its action button";
    EXPECT_EQ(button->toolTip(), QStringLiteral("Reveal in Finder"));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(viewWithTag<QLabel>(table->viewAtRow(2), 100)->text(), image->path());
    EXPECT_EQ(viewWithTag<QLabel>(table->viewAtRow(0), 101)->text(), image->statusMessage());
    EXPECT_EQ(viewWithTag<QToolButton>(table->viewAtRow(3), 200), nullptr) << "an information header has none";
    // More than 6, which is what a value row measures with no text at all, so the text got some
    // height.
    EXPECT_GE(table->rectOfRow(4).height(), 6 + 1);
}

TEST_F(DocumentInfoPaneTest, FailedLoadsStopTheSpinnersAndShowNoPreviewFound)
{
    // No information and a null image make both loads end without a result. They must be set
    // before the selection starts the loads.
    records.fakes.info = std::nullopt;
    records.fakes.image = QImage();
    userSelects({image});
    ASSERT_TRUE(infoSpins());
    records.settle();
    EXPECT_FALSE(infoSpins());
    EXPECT_FALSE(previewSpins());
    EXPECT_EQ(rowTexts().size(), 3) << "the icon and path rows stay";
    EXPECT_EQ(drawer().drawerPreview->image().size(), QSize(615, 615)) << "the \"No Preview Found\" picture";
}

TEST_F(DocumentInfoPaneTest, AMissingImagesPathHeaderLocatesIt)
{
    userSelects({missing});
    ASSERT_GE(pane->infoTable()->numberOfRows(), 2);
    auto *button = viewWithTag<QToolButton>(pane->infoTable()->viewAtRow(1), 200);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Locate Missing File"));
    // Row 1 is the path header. Its selector names the action behind the button, which the tooltip
    // alone does not prove.
    EXPECT_EQ(pane->infoTableViewData().at(1).headerActionSelector, QStringLiteral("locateSelectedMissingImages:"));
    EXPECT_TRUE(drawer().drawerLocateButton->isEnabled());
    EXPECT_FALSE(drawer().drawerRevealButton->isEnabled()) << "nothing to reveal";
}

TEST_F(DocumentInfoPaneTest, OnlyTheCurrentEntrysRecordIsListenedTo)
{
    userSelects({image});
    // The loads end, their announcements wait.
    records.loads.runAll();
    // The record of an entry that is not selected, used to send the pane an announcement it must
    // ignore.
    const KSDocFileInfoRef other = records.manager->docFileInfoForDocFile(*missing);
    const KSDocFileInfoRef own = records.manager->docFileInfoForDocFile(*image);
    // Calls the pane's handler directly, so each announcement is tested alone. The sender is the
    // record's address, and that is how the pane tells its own entry's record from another's.
    pane->docFileInfoNotifications({KSDocFileInfoDataIsAvailable, other.get(), {}});
    EXPECT_EQ(rowTexts().size(), 3) << "another entry's announcement changes nothing";
    EXPECT_TRUE(infoSpins());
    pane->docFileInfoNotifications({KSDocFileInfoDataIsAvailable, own.get(), {}});
    EXPECT_EQ(rowTexts().size(), 5);
    EXPECT_FALSE(infoSpins());
    EXPECT_TRUE(previewSpins()) << "the preview's own announcement is still to come";
    // Information and preview are announced separately, and each stops only its own spinner.
    pane->docFileInfoNotifications({KSDocFileInfoPreviewIsAvailable, own.get(), {}});
    EXPECT_FALSE(previewSpins());

    // With no current entry nothing matches.
    userSelects({image, missing});
    const auto before = rowTexts();
    // The record matched a moment ago, but with two rows selected there is no current entry to
    // match it with.
    pane->docFileInfoNotifications({KSDocFileInfoDataIsAvailable, own.get(), {}});
    EXPECT_EQ(rowTexts(), before);
}

TEST_F(DocumentInfoPaneTest, TwoSelectedRowsShowNoRowsAndAnEmptyDrawer)
{
    // One entry is shown first, so the empty table and drawer below are the result of clearing and
    // not just the starting state.
    userSelects({image});
    ASSERT_GT(pane->infoTable()->numberOfRows(), 0);
    userSelects({image, missing});
    EXPECT_EQ(pane->infoTable()->numberOfRows(), 0);
    EXPECT_TRUE(drawer().drawerTitleText->text().isEmpty());
    EXPECT_TRUE(drawer().drawerPathText->toPlainText().isEmpty());
    for (QPushButton *button : {drawer().drawerRevealButton, drawer().drawerOpenButton, drawer().drawerScanButton,
                                drawer().drawerLocateButton})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(infoSpins());
}

TEST_F(DocumentInfoPaneTest, AGroupShowsItsPictureAndStopsTheSpinnersOfTheEntryBefore)
{
    userSelects({image});
    ASSERT_TRUE(infoSpins());
    // The image's loads have not been settled, so no announcement stops its spinners; showing the
    // group has to do it.
    userSelects({fonts});
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("iconRow Fonts")}));
    EXPECT_FALSE(infoSpins());
    EXPECT_FALSE(previewSpins());
    EXPECT_EQ(pane->infoTable()->numberOfRows(), 1);
}

TEST_F(DocumentInfoPaneTest, TheDrawerOpensEmptyAndThenShowsTheCurrentEntry)
{
    userSelects({document});
    DocumentDrawer *drawerView = doc->drawer();
    drawerView->open();
    ASSERT_EQ(drawerView->state(), DocumentDrawer::State::Opening);
    // The document is already the current entry, yet the drawer stays blank while it is opening.
    // Its fields are filled once the state is Open.
    EXPECT_TRUE(drawer().drawerTitleText->text().isEmpty());
    EXPECT_FALSE(drawer().drawerRevealButton->isEnabled()) << "no entry shown: nothing to act on";
    ASSERT_TRUE(spinUntil([&] { return drawerView->state() == DocumentDrawer::State::Open; }));
    EXPECT_EQ(drawer().drawerTitleText->text(), QStringLiteral("Poster.ai"));
    EXPECT_TRUE(drawer().drawerRevealButton->isEnabled());
    EXPECT_TRUE(drawer().drawerOpenButton->isEnabled());
    EXPECT_FALSE(drawer().drawerLocateButton->isEnabled()) << "a document is never located";
    EXPECT_FALSE(drawer().drawerStatusTitle->image().isNull());
    // Only the start is compared: the status message and a blank, with more text allowed to
    // follow.
    EXPECT_TRUE(drawer().drawerStatusText->text().startsWith(document->statusMessage() + QStringLiteral(" ")));

    drawer().drawerShowPreviewCheck->setChecked(false);
    EXPECT_FALSE(drawer().drawerPreview->isEnabled());
    drawer().drawerShowPreviewCheck->setChecked(true);
    EXPECT_TRUE(drawer().drawerPreview->isEnabled());
}

} // namespace
