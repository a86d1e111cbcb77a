#pragma once

// The collection window's info table and entry drawer: both show the window's current entry, the
// table as labelled rows (icon and status, path, the information its record loads), the drawer
// as the entry's icon, name, kind, path, status and preview with four commands on it. Both are
// refilled when the current entry changes, when the drawer opens, when the preview check box
// changes, when scanning or locating changes the entry's file, and when a load of the entry's
// record is announced.
//
// Main thread only.

#include "document/InfoTableRows.h"
#include "inspection/KSDocFileInfoManager.h"
#include "model/KSDocFile.h"
#include "widgets/KSProgressSpinner.h"
#include "widgets/KSViewTableView.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class DocumentDrawer;
class MyDocument;

namespace Ui {
class DocumentDrawerContent;
}

class DocumentInfoPane : public QObject, public KSViewTableViewDataSource {
    Q_OBJECT

public:
    // Fills infoTable (its data source from now on) and the drawer, whose content it makes and
    // with which it goes; manager null: the shared one. Observes the manager's announcements
    // until it goes.
    DocumentInfoPane(MyDocument &document, KSViewTableView *infoTable, KSProgressSpinner *infoSpinner,
                     DocumentDrawer *drawer, KSDocFileInfoManager *manager = nullptr);
    ~DocumentInfoPane() override;

    // The documents outline's only selected entry; none unless exactly one is selected.
    KSDocFileRef selectedInfoItem() const;
    // The drawer's controls, then the preview and the rows, for the current entry.
    void updateDrawer();
    void updateDrawer(const KSDocFile *entry);
    void setInfoPreviewWithDocFile(const KSDocFile *entry);
    void setInfoTableViewDataWithDocFile(const KSDocFile *entry);
    // The preview check box's action: the preview view follows it, then the drawer is refilled.
    void showPreview();
    // The drawer opens empty, then shows the current entry.
    void drawerWillOpen();
    void drawerDidOpen();
    // An announcement of a record: acted on only when it is the current entry's record.
    void docFileInfoNotifications(const kestora::platform::Notification &notification);

    const std::vector<InfoTableRows::Row> &infoTableViewData() const { return m_rows; }
    // The display title of an information key for an entry of kind docType.
    static QString localizedTitleForInfoKey(const QString &key, int64_t docType);

    // The table's questions.
    int numberOfRowsInTableView(KSViewTableView &table) override;
    double tableViewHeightOfRow(KSViewTableView &table, int row) override;
    bool tableViewIsGroupRow(KSViewTableView &table, int row) override;
    QWidget *tableViewViewForRow(KSViewTableView &table, int row) override;
    // Info rows are never selected.
    static bool tableViewShouldSelectRow(int) { return false; }

    KSProgressSpinner *infoSpinner() const { return m_infoSpinner; }
    KSViewTableView *infoTable() const { return m_table; }

private:
    InfoTableRows::RecordSnapshot recordSnapshot(const KSDocFile &entry);
    void registerTemplates();
    static void apply(KSProgressSpinner *spinner, InfoTableRows::Spinner change);

    MyDocument &m_document;
    QPointer<KSViewTableView> m_table;
    QPointer<KSProgressSpinner> m_infoSpinner;
    QPointer<DocumentDrawer> m_drawer;
    KSDocFileInfoManager *m_manager;
    std::unique_ptr<Ui::DocumentDrawerContent> m_controls;
    std::vector<InfoTableRows::Row> m_rows;
    // The record of the entry shown: held, so the cache keeps it while it is shown.
    KSDocFileInfoRef m_shownRecord;
    QImage m_noPreviewImage;
};
