/*
 * Fills the drawer's controls and the info table from one entry, and fills them again as the
 * entry's record loads. The builders for rows and preview get a function that takes a snapshot of
 * the record, and give back plain content that is then applied to the widgets and spinners. The
 * table reads the stored rows when it asks for counts, heights and views, so replacing the rows
 * must be followed by a reload. The manager's announcements come in through
 * docFileInfoNotifications, which refills only the preview or only the rows.
 */
#include "document/DocumentInfoPane.h"

#include "document/DocumentColumns.h"
#include "document/DocumentCommands.h"
#include "document/DocumentDrawer.h"
#include "document/MyDocument.h"
#include "inspection/FontSampleRenderer.h"
#include "inspection/VDFontInfo.h"
#include "inspection/VDImageInfo.h"
#include "platform/core/DisplayTitles.h"
#include "platform/core/Localization.h"
#include "widgets/KSImageView.h"
#include "widgets/KSProgressSpinner.h"

#include "ui_DocumentDrawerContent.h"
#include "ui_HeaderActionCell.h"
#include "ui_HeaderCell.h"
#include "ui_InfoIconCell.h"
#include "ui_RowCell.h"

#include <QLabel>
#include <QToolButton>

using namespace InfoTableRows;

namespace {

// A view made from an interface file's template.
template <typename Form>
QWidget *fromTemplate()
{
    auto *view = new QWidget;
    // The form only points to the controls it makes; they belong to the view, so the form may end
    // with this call. The view itself has no parent, and whoever asked for it has to take it over.
    Form form;
    form.setupUi(view);
    return view;
}

// Shrinks but never enlarges, and keeps the proportions: with a side of 32, a 64 by 16 image
// becomes 32 by 8, while a 20 by 20 one stays as it is. A null image gives a null pixmap.
QPixmap pixmapOf(const QImage &image, int side)
{
    if (image.isNull())
        return {};
    const QImage fitted = image.width() > side || image.height() > side
                              ? image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    return QPixmap::fromImage(fitted);
}

// Every status other than the two final ones counts as still loading.
LoadState loadState(int32_t status)
{
    if (status == KSDocFileInfoStatusAvailable)
        return LoadState::Finished;
    if (status == KSDocFileInfoStatusFailed)
        return LoadState::Failed;
    return LoadState::Loading;
}

} // namespace

DocumentInfoPane::DocumentInfoPane(MyDocument &document, KSViewTableView *infoTable, KSProgressSpinner *infoSpinner,
                                   DocumentDrawer *drawer, KSDocFileInfoManager *manager)
    // Its controls live in the drawer (or the table): it goes with them, never outliving them.
    : QObject(drawer ? static_cast<QObject *>(drawer) : infoTable ? static_cast<QObject *>(infoTable) : &document),
      m_document(document),
      m_table(infoTable),
      m_infoSpinner(infoSpinner),
      m_drawer(drawer),
      m_manager(manager ? manager : &KSDocFileInfoManager::sharedManager()),
      m_controls(std::make_unique<Ui::DocumentDrawerContent>())
{
    auto *content = new QWidget;
    m_controls->setupUi(content);
    if (m_drawer)
        m_drawer->setWidget(content);
    else
        content->setParent(m_table); // kept alive and out of sight without a drawer
    // The name, the status title and the path read as labels on the drawer, not as white boxes
    // to type into (the path box of a group would stand empty).
    for (QWidget *field : {static_cast<QWidget *>(m_controls->drawerTitleText), static_cast<QWidget *>(m_controls->drawerStatusTitle),
                           static_cast<QWidget *>(m_controls->drawerPathText)}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(palette);
    }
    QFont bold = m_controls->drawerTitleText->font();
    bold.setBold(true);
    m_controls->drawerTitleText->setFont(bold);
    using kestora::platform::localizedString;
    m_controls->drawerStatusTitle->setText(localizedString("Status"));
    m_controls->drawerRevealButton->setText(localizedString("Reveal"));
    m_controls->drawerOpenButton->setText(localizedString("Open"));
    m_controls->drawerScanButton->setText(localizedString("Scan"));
    m_controls->drawerLocateButton->setText(localizedString("Locate"));
    m_controls->drawerShowPreviewCheck->setText(localizedString("Show Preview"));

    // The click handlers hold the document through a guarded pointer, which turns null when the
    // document is destroyed; a click after that does nothing.
    const QPointer<MyDocument> self(&document);
    const std::pair<QPushButton *, QString> buttons[] = {
        {m_controls->drawerRevealButton, RevealAction},
        {m_controls->drawerOpenButton, OpenAction},
        {m_controls->drawerScanButton, ScanAction},
        {m_controls->drawerLocateButton, LocateAction},
    };
    for (const auto &[button, action] : buttons) {
        // The action is copied by an init-capture because C++17 does not let a lambda capture a
        // structured binding by name. The copy also outlives the local array of buttons.
        connect(button, &QPushButton::clicked, this, [self, action = action] {
            if (self)
                DocumentCommands::perform(*self, action);
        });
    }
    connect(m_controls->drawerShowPreviewCheck, &QCheckBox::toggled, this, [this] { showPreview(); });
    if (m_drawer) {
        // Only opening and open are acted on; in its other states the drawer keeps what it shows.
        connect(m_drawer, &DocumentDrawer::stateChanged, this, [this](DocumentDrawer::State state) {
            if (state == DocumentDrawer::State::Opening)
                drawerWillOpen();
            else if (state == DocumentDrawer::State::Open)
                drawerDidOpen();
        });
    }

    if (m_table) {
        // The templates are registered before the table gets its data source, so that they are
        // known by the time it asks for a row's view.
        registerTemplates();
        m_table->setDataSource(this);
    }
    m_manager->registerForNotifications(this, [this](const kestora::platform::Notification &notification) {
        docFileInfoNotifications(notification);
    });
    // The pane starts out with no entry, which puts the controls, spinners and rows into their
    // empty state until a caller names an entry or the drawer opens.
    updateDrawer(nullptr);
}

DocumentInfoPane::~DocumentInfoPane()
{
    // The registered handler captures this pane, so it has to be removed before the members go.
    // The manager is held by a plain pointer and must outlive the pane.
    m_manager->unregisterForNotifications(this);
    // The pane may belong to the drawer rather than to the table, so the table can be gone
    // already; the guarded pointer is then null.
    if (m_table)
        m_table->setDataSource(nullptr);
}

void DocumentInfoPane::registerTemplates()
{
    // These names are the keys that tableViewViewForRow asks for through viewIdentifier, so a name
    // changed on one side has to change on the other.
    m_table->registerTemplate(QStringLiteral("HeaderActionCell"), fromTemplate<Ui::HeaderActionCell>);
    m_table->registerTemplate(QStringLiteral("HeaderCell"), fromTemplate<Ui::HeaderCell>);
    m_table->registerTemplate(QStringLiteral("InfoIconCell"), fromTemplate<Ui::InfoIconCell>);
    m_table->registerTemplate(QStringLiteral("RowCell"), fromTemplate<Ui::RowCell>);
}

KSDocFileRef DocumentInfoPane::selectedInfoItem() const
{
    const KSDocFileList selected = m_document.selectedItems();
    // Several selected entries give null just as none does, and numberOfRowsInTableView then
    // reports an empty table.
    return selected.size() == 1 ? selected.front() : KSDocFileRef();
}

QString DocumentInfoPane::localizedTitleForInfoKey(const QString &key, int64_t docType)
{
    if (key.isEmpty())
        return {};
    // A font key without a title gives whatever the font lookup returns, even an empty string. For
    // documents and images an empty title is replaced by one made from the key, and for other
    // kinds the key itself is shown.
    if (docType == KSDocTypeFont)
        return VDFontInfo::localizedTitleForKey(key);
    if (docType == KSDocTypeDocument || docType == KSDocTypeImage) {
        const QString title = VDImageInfo::localizedTitleForKey(key);
        return title.isEmpty() ? kestora::platform::titleStringFromMixedCase(key) : title;
    }
    return key;
}

RecordSnapshot DocumentInfoPane::recordSnapshot(const KSDocFile &entry)
{
    // Assigning here also lets go of the record held before. One refill of the drawer can come
    // through here twice, for the preview and for the rows, and each time the manager is asked
    // anew.
    m_shownRecord = m_manager->docFileInfoForDocFile(entry);
    RecordSnapshot snapshot;
    if (!m_shownRecord)
        return snapshot;
    snapshot.dataState = loadState(m_shownRecord->dataStatus());
    // The items keep the record's order. The dictionary is optional: without one the list stays
    // empty, and the data state tells whether it is still loading or has failed.
    if (const std::optional<KSInfoDictionary> info = m_shownRecord->info()) {
        for (const KSInfoDictionary::Item &item : info->items())
            snapshot.info.append({item.key, item.value});
    }
    snapshot.previewState = loadState(m_shownRecord->previewStatus());
    snapshot.preview = m_shownRecord->preview();
    return snapshot;
}

void DocumentInfoPane::apply(KSProgressSpinner *spinner, Spinner change)
{
    if (!spinner)
        return;
    // Any other change leaves the spinner as it is, so one already turning keeps turning.
    if (change == Spinner::Start)
        spinner->startAnimation();
    else if (change == Spinner::Stop)
        spinner->stopAnimation();
}

void DocumentInfoPane::setInfoTableViewDataWithDocFile(const KSDocFile *entry)
{
    // The snapshot function dereferences the entry, so buildRows may call it only when the entry
    // is not null; the same holds for previewContent in setInfoPreviewWithDocFile.
    const TableContent content = buildRows(
        entry, [&] { return recordSnapshot(*entry); }, localizedTitleForInfoKey, DateContext::current());
    m_rows = content.rows;
    apply(m_infoSpinner, content.infoSpinner);
    if (m_table)
        m_table->reloadData();
}

void DocumentInfoPane::setInfoPreviewWithDocFile(const KSDocFile *entry)
{
    const PreviewContent content = previewContent(entry, [&] { return recordSnapshot(*entry); });
    apply(m_controls->drawerPreviewProgressIndicator, content.spinner);
    QImage image = content.image;
    if (content.showsNoPreview) {
        // Drawn once: the picture is the same for every entry.
        if (m_noPreviewImage.isNull())
            m_noPreviewImage = FontSampleRenderer(nullptr, FontSampleRenderer::boldApplicationFont()).noPreviewImage();
        image = m_noPreviewImage;
    }
    // The image is set even when it is null, so that the picture of the entry shown before is not
    // left standing.
    m_controls->drawerPreview->setImage(image);
}

void DocumentInfoPane::updateDrawer()
{
    // The local reference keeps the entry alive during the refill, since the overload gets only a
    // plain pointer.
    const KSDocFileRef current = m_document.currDocFile();
    updateDrawer(current.get());
}

void DocumentInfoPane::updateDrawer(const KSDocFile *entry)
{
    // The document's own menu validation is passed in to decide about the commands, so that the
    // drawer's buttons follow the same rules as its menu items.
    const DrawerContent content
        = drawerContent(entry, [this](const QString &action) { return m_document.validateMenuItem(action); });
    Ui::DocumentDrawerContent &c = *m_controls;
    c.drawerIconView->setPixmap(pixmapOf(content.icon, c.drawerIconView->maximumWidth()));
    c.drawerTitleText->setText(content.title);
    // A line edit leaves its cursor at the end of new text and would scroll a long title to its
    // tail; position 0 brings the beginning back into view.
    c.drawerTitleText->setCursorPosition(0);
    c.drawerTypeText->setText(content.type);
    c.drawerPathText->setPlainText(content.path);
    c.drawerRevealButton->setEnabled(content.revealEnabled);
    c.drawerOpenButton->setEnabled(content.openEnabled);
    c.drawerScanButton->setEnabled(content.scanEnabled);
    c.drawerLocateButton->setEnabled(content.locateEnabled);
    c.drawerStatusTitle->setImage(DocumentColumns::namedImage(content.statusImageName));
    c.drawerStatusTitle->update();
    c.drawerStatusText->setText(content.statusText);
    setInfoPreviewWithDocFile(entry);
    setInfoTableViewDataWithDocFile(entry);
}

void DocumentInfoPane::showPreview()
{
    // The view is switched before the refill, so that it is in its new state when the refill sets
    // its picture.
    m_controls->drawerPreview->setEnabled(m_controls->drawerShowPreviewCheck->isChecked());
    updateDrawer();
}

void DocumentInfoPane::drawerWillOpen()
{
    updateDrawer(nullptr);
}

void DocumentInfoPane::drawerDidOpen()
{
    updateDrawer();
}

void DocumentInfoPane::docFileInfoNotifications(const kestora::platform::Notification &notification)
{
    // The current entry is read when the announcement arrives, not when the load began, so a load
    // started for an entry that is no longer current falls through the test below.
    const KSDocFileRef current = m_document.currDocFile();
    // Only the record now held for the current entry counts: one replaced because its file
    // changed, or dropped from the cache, may still announce a load that ran on.
    if (!current || !m_manager->isCurrentRecord(notification.object, *current))
        return;
    // A failure is announced too, so that a spinner never turns on for a load that has ended.
    if (notification.name == KSDocFileInfoPreviewIsAvailable || notification.name == KSDocFileInfoPreviewFailed)
        setInfoPreviewWithDocFile(current.get());
    else if (notification.name == KSDocFileInfoDataIsAvailable || notification.name == KSDocFileInfoDataFailed)
        setInfoTableViewDataWithDocFile(current.get());
}

int DocumentInfoPane::numberOfRowsInTableView(KSViewTableView &)
{
    // The rows were built for the current entry, but the count depends on the selection: with two
    // entries selected the table is told 0 although m_rows may still be filled. The other table
    // methods check a row against m_rows alone.
    return selectedInfoItem() ? static_cast<int>(m_rows.size()) : 0;
}

double DocumentInfoPane::tableViewHeightOfRow(KSViewTableView &table, int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return 0;
    // The height is worked out from the table's width at the time of the question, so it holds
    // only until that width changes.
    return rowHeight(m_rows[static_cast<size_t>(row)], table.boundsWidth(), valueFont());
}

bool DocumentInfoPane::tableViewIsGroupRow(KSViewTableView &, int row)
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(row)].isHeader();
}

QWidget *DocumentInfoPane::tableViewViewForRow(KSViewTableView &table, int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    const Row &info = m_rows[static_cast<size_t>(row)];
    QWidget *view = table.makeViewWithIdentifier(viewIdentifier(info));
    if (!view)
        return nullptr;
    // Tags are read by kind of row: 200 is the button of a header but the picture label of an icon
    // row. Each lookup is tested, so a control that is not found is passed over.
    if (info.isHeader()) {
        if (auto *title = viewWithTag<QLabel>(view, 100)) {
            QFont font = title->font();
            font.setBold(true);
            title->setFont(font);
            title->setText(info.text);
        }
        if (auto *button = viewWithTag<QToolButton>(view, 200)) {
            button->setIcon(QIcon(QPixmap::fromImage(DocumentColumns::namedImage(info.headerActionIconName))));
            button->setToolTip(info.headerActionIconTooltip);
            if (info.headerActionTarget && !info.headerActionSelector.isEmpty()) {
                const QPointer<MyDocument> self(&m_document);
                // The action is copied out of the row because m_rows can be replaced while the
                // button is still on screen. The view is the context of the connection, which
                // therefore ends when the view is destroyed.
                const QString action = info.headerActionSelector;
                connect(button, &QToolButton::clicked, view, [self, action] {
                    if (self)
                        DocumentCommands::perform(*self, action);
                });
            }
        }
    } else if (info.isIconRow()) {
        if (auto *icon = viewWithTag<QLabel>(view, 200))
            icon->setPixmap(pixmapOf(info.icon, icon->maximumWidth()));
        if (auto *status = viewWithTag<QLabel>(view, 300))
            status->setPixmap(pixmapOf(info.statusIcon, status->maximumWidth()));
        if (auto *name = viewWithTag<QLabel>(view, 100)) {
            QFont font = name->font();
            font.setBold(true);
            name->setFont(font);
            name->setText(info.text); // shortened with its tool tip when the pane is narrow
        }
        if (auto *message = viewWithTag<QLabel>(view, 101)) {
            message->setFont(valueFont());
            message->setText(info.statusMessage);
        }
    } else if (auto *value = viewWithTag<QLabel>(view, 100)) {
        // This is the font that tableViewHeightOfRow measures with; changing it here alone would
        // give rows whose height does not fit their text.
        value->setFont(valueFont());
        value->setText(info.text);
    }
    return view;
}
