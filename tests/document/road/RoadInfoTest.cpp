// The info table and the entry drawer as a user meets them over real files: a scanned Illustrator
// document, a JPEG and a TIFF with their resolutions, an installed font and a missing image, each
// shown once its record's loads have ended, with every text readable inside the pane.

#include "RoadFixture.h"

#include "document/DocumentDrawer.h"
#include "document/DocumentInfoPane.h"
#include "inspection/KSDocFileInfoManager.h"
#include "widgets/KSElidedLabel.h"
#include "widgets/KSImageView.h"
#include "widgets/KSOutlineView.h"
#include "widgets/KSProgressSpinner.h"
#include "widgets/KSViewTableView.h"
#include "widgets/VDTextField.h"

#include <QLabel>
#include <QPushButton>

namespace kestora::test::road {
namespace {

class RoadInfoTest : public RoadTest {
protected:
    // A generated Illustrator 8 document that places the corpus JPEG and TIFF and an image that
    // is gone, and uses an installed font; beside it the corpus document with live text.
    bool makeInfoJob()
    {
        jpegPath = corpusPath(QStringLiteral("xmp-sdk/BlueSquare.jpg"));
        tiffPath = corpusPath(QStringLiteral("xmp-sdk/BlueSquare.tif"));
        corpusDocumentPath = corpusPath(QStringLiteral("illustrator/requests-logo.ai"));
        for (const QString &p : {jpegPath, tiffPath, corpusDocumentPath})
            if (!QFileInfo(p).isFile())
                return false;
        if (!installFonts({fonts::dejaVu(QStringLiteral("DejaVuSans"))}))
            return false;

        QDir().mkpath(path(QStringLiteral("job")));
        missingPath = path(QStringLiteral("job/Links/gone photo of the spring campaign/Spring_Campaign_Poster_Background_Final_v2.tif"));
        EpsFixture poster(LineEnd::CR);
        poster.setIllustratorCreator("8.0");
        poster.addDocumentFonts({"DejaVuSans"});
        poster.addDocumentFiles({jpegPath.toStdString(), tiffPath.toStdString(), missingPath.toStdString()});
        posterPath = path(QStringLiteral("job/Poster.ai"));
        return poster.write(posterPath);
    }

    MyDocument &scannedInfoJob()
    {
        MyDocument &doc = scannedWindow({corpusDocumentPath, posterPath});
        // No menu command or toolbar item opens the drawer: it is opened as the window would.
        DocumentDrawer *drawer = doc.drawer();
        drawer->open();
        processEventsUntil([&] { return drawer->state() == DocumentDrawer::State::Open; });
        doc.window()->activateWindow();
        return doc;
    }

    KSDocFileRef entryAt(const QString &filePath) const
    {
        std::vector<KSDocFileRef> pending(document->docFiles().begin(), document->docFiles().end());
        while (!pending.empty()) {
            const KSDocFileRef e = pending.back();
            pending.pop_back();
            if (e->path() == filePath)
                return e;
            pending.insert(pending.end(), e->children().begin(), e->children().end());
        }
        return nullptr;
    }

    // The font entry the generated document uses, in the documents outline.
    KSDocFileRef fontNamed(const QString &name) const
    {
        const KSDocFileRef poster = entryAt(posterPath);
        if (!poster)
            return nullptr;
        for (const KSDocFileRef &g : poster->children())
            if (g->docSubType() == KSDocSubTypeFontsGroup)
                for (const KSDocFileRef &f : g->children())
                    if (f->name() == name)
                        return f;
        return nullptr;
    }

    // The user clicks the entry in the documents outline (or, for a collection copy, in the
    // collection outline); returns once both of its loads have ended and been shown.
    void userShows(const KSDocFileRef &entry, KSOutlineView *view)
    {
        ASSERT_NE(entry, nullptr);
        for (KSDocFileRef up = entry->parent(); up; up = up->parent())
            view->expandItem(up);
        view->setFocus(Qt::MouseFocusReason);
        view->deselectAll();
        view->selectItems({OutlineItem(entry)}, false);
        processEventsUntil([&] { return document->currDocFile() == entry; });
        ASSERT_EQ(document->currDocFile(), entry);
        const auto ended = [](int32_t status) {
            return status == KSDocFileInfoStatusAvailable || status == KSDocFileInfoStatusFailed;
        };
        if (entry->isGroup()) { // no loads: it has its own picture
            QCoreApplication::processEvents();
            return;
        }
        processEventsUntil(
            [&] {
                const KSDocFileInfoRef record = KSDocFileInfoManager::sharedManager().docFileInfoForDocFile(*entry);
                return record && ended(record->dataStatus()) && ended(record->previewStatus());
            },
            60000);
        QCoreApplication::processEvents();
    }

    QStringList headers() const
    {
        QStringList texts;
        for (const InfoTableRows::Row &row : document->infoPane()->infoTableViewData())
            if (row.isHeader())
                texts << row.text;
        return texts;
    }
    QString valueAfter(const QString &header) const
    {
        const std::vector<InfoTableRows::Row> &rows = document->infoPane()->infoTableViewData();
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            if (rows[i].isHeader() && rows[i].text == header)
                return rows[i + 1].text;
        return {};
    }

    template <typename T>
    T *drawerControl(const char *name) const
    {
        T *control = document->drawer()->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // What a user sees once the loads have ended: no spinner turning, a preview, and every label
    // of the info table whole inside its row (single lines fit, longer texts wrap).
    void expectSettledAndReadable()
    {
        DocumentInfoPane *pane = document->infoPane();
        EXPECT_FALSE(pane->infoSpinner()->isAnimating());
        EXPECT_FALSE(drawerControl<KSProgressSpinner>("drawerPreviewProgressIndicator")->isAnimating());
        if (!document->currDocFile()->isGroup()) {
            EXPECT_FALSE(drawerControl<KSImageView>("drawerPreview")->image().isNull());
        }
        KSViewTableView *table = pane->infoTable();
        for (int row = 0; row < table->numberOfRows(); ++row) {
            QWidget *view = table->viewAtRow(row);
            ASSERT_NE(view, nullptr) << row;
            for (QLabel *label : view->findChildren<QLabel *>()) {
                if (label->text().isEmpty() || !label->isVisible())
                    continue;
                const QRect inTable(label->mapTo(table, QPoint(0, 0)), label->size());
                EXPECT_GE(inTable.left(), 0) << qPrintable(label->text());
                EXPECT_LE(inTable.right(), table->width()) << qPrintable(label->text());
                auto *elided = qobject_cast<KSElidedLabel *>(label);
                const QString shown = elided ? elided->displayedText() : label->text();
                if (label->wordWrap()) {
                    const int width = label->contentsRect().width();
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << qPrintable(label->text());
                    EXPECT_LE(label->fontMetrics().boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, label->text()).width(), width)
                        << qPrintable(label->text()) << " runs past its row";
                } else {
                    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width())
                        << qPrintable(label->text()) << " is cut";
                }
                if (elided && elided->isElided()) {
                    EXPECT_GT(shown.size(), 8) << qPrintable(label->text()) << " shortened to nothing";
                }
            }
        }
    }

    QString jpegPath, tiffPath, corpusDocumentPath, missingPath;
};

TEST_F(RoadInfoTest, EachKindOfEntryShowsWhatItIsOnceItsLoadsEnd)
{
    if (!makeInfoJob())
        GTEST_SKIP() << "the corpus or the fixture font is not there";
    MyDocument &doc = scannedInfoJob();

    // The corpus document: its creator tool and dates; its fonts are in the tree below it.
    const KSDocFileRef logo = entryAt(corpusDocumentPath);
    userShows(logo, doc.docOutlineView());
    EXPECT_TRUE(headers().contains(QStringLiteral("Creator Tool"))) << qPrintable(headers().join(u','));
    EXPECT_TRUE(valueAfter(QStringLiteral("Creator Tool")).startsWith(QStringLiteral("Adobe Illustrator")));
    EXPECT_EQ(drawerControl<VDTruncatingTextField>("drawerTitleText")->text(), QStringLiteral("requests-logo.ai"));
    expectSettledAndReadable();
    snapshot(QStringLiteral("info-1-document"));

    // A JPEG placed by the generated document: its pixel size and resolution.
    userShows(entryAt(jpegPath), doc.docOutlineView());
    EXPECT_TRUE(headers().contains(QStringLiteral("Pixel Dimensions"))) << qPrintable(headers().join(u','));
    EXPECT_TRUE(valueAfter(QStringLiteral("Pixel Dimensions")).contains(QStringLiteral(" width × ")));
    EXPECT_FALSE(valueAfter(QStringLiteral("Resolution (DPI)")).isEmpty());
    expectSettledAndReadable();
    snapshot(QStringLiteral("info-2-image-jpeg"));

    userShows(entryAt(tiffPath), doc.docOutlineView());
    EXPECT_FALSE(valueAfter(QStringLiteral("Resolution (DPI)")).isEmpty()) << qPrintable(headers().join(u','));
    expectSettledAndReadable();
    snapshot(QStringLiteral("info-3-image-tiff"));

    // The installed font, as the document uses it: its name table and its sample.
    const KSDocFileRef font = fontNamed(QStringLiteral("DejaVuSans"));
    ASSERT_NE(font, nullptr);
    userShows(font, doc.docOutlineView());
    EXPECT_FALSE(font->path().isEmpty());
    EXPECT_GE(headers().size(), 3) << qPrintable(headers().join(u','));
    expectSettledAndReadable();
    snapshot(QStringLiteral("info-4-font"));

    // Its file as the collection lists it: a font file has no information of its own.
    KSDocFileRef fontFile;
    for (const KSDocFileRef &f : group(QStringLiteral("Fonts"))->children())
        if (f->path() == font->path())
            fontFile = f;
    userShows(fontFile, doc.collOutlineView());
    EXPECT_EQ(headers(), QStringList{QStringLiteral("Path")});
    expectSettledAndReadable();
    snapshot(QStringLiteral("info-5-font-file"));

    // The document's Images group, with a missing image among them: its picture and status.
    userShows(entryAt(jpegPath)->parent(), doc.docOutlineView());
    EXPECT_TRUE(headers().isEmpty());
    expectSettledAndReadable();
    // The drawer's name, status title and path are labels on it, not white boxes: beside their
    // text (and where a group has no path) the drawer's own background shows.
    QWidget *content = doc.drawer()->widget();
    const QImage drawn = content->grab().toImage();
    const QColor background = content->palette().color(QPalette::Window);
    for (const char *name : {"drawerTitleText", "drawerStatusTitle", "drawerPathText"}) {
        auto *field = drawerControl<QWidget>(name);
        const QPoint at = field->mapTo(content, QPoint(field->width() - 6, field->height() / 2)) * drawn.devicePixelRatio();
        EXPECT_EQ(QColor(drawn.pixel(at)), background) << name;
    }
    snapshot(QStringLiteral("info-6-images-group"));

    // The missing image: the not-found icon, a path header that locates it, its status whole.
    const KSDocFileRef missing = entryAt(missingPath);
    userShows(missing, doc.docOutlineView());
    EXPECT_EQ(headers(), QStringList{QStringLiteral("Path")});
    EXPECT_TRUE(drawerControl<QPushButton>("drawerLocateButton")->isEnabled());
    expectSettledAndReadable();
    snapshot(QStringLiteral("info-7-missing"));
}

} // namespace
} // namespace kestora::test::road
