#pragma once

// The locate sheet: walks through the missing entries it was given, runs each one's file-name
// search in the chosen scope (home, computer, network), lists the hits, and hands the path the
// user picks (from the list or from an open panel) to its delegate, the document. Entries that
// exist again drop out; when none is left the sheet ends by itself (-1000); Cancel, Esc and the
// window's close button end it with -1001.
//
// Each entry keeps its own search and scopes while the user walks back and forth. The controller
// is deleted (later, never inside its own call chain) once its sheet has ended.
//
// Main thread only.

#include "model/KSDocFile.h"
#include "widgets/KSTableView.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class KSPathAndInfoTextCell;
class QLabel;
class QProgressBar;
class QPushButton;
class SegmentedControl;

namespace kestora::platform {
class Defaults;
class FileSearch;
}

namespace Ui {
class LocateFile;
}

class LocateFileController : public QObject, public KSTableViewDelegate {
    Q_OBJECT
public:
    using Scope = KSSearchScope;
    static constexpr int kNoMissingEntryLeft = -1000;
    static constexpr int kCancelled = -1001;

    class Delegate {
    public:
        virtual ~Delegate();
        // locateFileController:path:couldNotBeSetForDocFile:: true when the path was refused.
        virtual bool locateFileControllerPathCouldNotBeSet(LocateFileController &controller, const QString &path,
                                                           const KSDocFileRef &entry) = 0;
    };

    // The seams of the sheet's outside world; tests replace them.
    struct Services {
        // Starts an entry's search; false when it cannot start.
        std::function<bool(kestora::platform::FileSearch &)> startSearch;
        // The open panel: the chosen file, empty on Cancel.
        std::function<QString(QWidget *parent, const QString &prompt, const QString &message,
                              const QStringList &nameFilters)>
            chooseFile;
        std::function<bool(const QString &path)> reveal;
        std::function<void()> beep;
    };

    LocateFileController(Delegate *delegate, kestora::platform::Defaults *defaults, QObject *parent = nullptr);
    ~LocateFileController() override;
    void setServices(Services services);

    // showWithDocFiles:forWindow:. With no missing entry nothing is shown, the controller is
    // released, and the answer is false.
    bool showWithDocFiles(const KSDocFileList &docFiles, QWidget *window);
    void cancel();
    void endSheet(int code);
    // The code the sheet ended with; none while it is up.
    std::optional<int> endCode() const { return m_endCode; }

    // ---- the list and the current entry
    void setDocFiles(const KSDocFileList &docFiles);
    void reloadData();
    const KSDocFileList &missingDocFiles() const { return m_missingDocFiles; }
    // None when the index is outside the list (it can be empty).
    KSDocFileRef currentDocFile() const;
    qint64 missingDocFileIndex() const { return m_missingDocFileIndex; }
    void setMissingDocFileIndex(qint64 index);
    void setMissingDocFileIndexWithSegment(int segment);
    bool atFirstMissingDocFile() const { return m_missingDocFileIndex <= 0; }
    bool atLastMissingDocFile() const { return m_missingDocFileIndex >= qint64(m_missingDocFiles.size()) - 1; }

    // ---- searches and scopes
    void beginQuery();
    void stopQuery();
    void resetQuery();
    void reloadResults();
    QList<Scope> searchScopes() const;
    void setSearchScopes(const QList<Scope> &scopes);
    void setSearchScopeWithSegment(int segment);
    void updateSearchScopeUI();

    // ---- hits and selection
    int numberOfRows() const;
    QString pathOfItemAtIndex(qint64 index) const;
    QIcon iconOfItemAtIndex(qint64 index) const;
    int indexOfSelectedItem() const;
    QString pathOfSelectedItem() const;
    void updateUI();

    // ---- actions
    void useSelectedItem();
    void specifyLocation();
    void sendPathToDelegate(const QString &path);
    void revealInFinder();
    bool tableViewShouldIgnoreSpaceKey(KSTableView *view) override;

    // ---- Quick Look: the paths of the selected hits, in row order (rows without one left out)
    QStringList selectedQuickLookItems() const;
    // Opens or closes the preview panel over them; nothing without one.
    void toggleQuickLookPreview();

    // The open panel's filters for a missing file: its extension and the usual equivalents in
    // either case, then all files.
    static QStringList nameFiltersForPath(const QString &path);

    // ---- the sheet's parts
    QDialog *window() const { return m_window; }
    SegmentedControl *missingDocFileIndexSegmented() const { return m_indexSegmented; }
    SegmentedControl *searchScopeSegmented() const { return m_scopeSegmented; }
    KSTableView *resultsTableView() const;
    QLabel *titleField() const;
    QLabel *resultPathControl() const;
    QProgressBar *progressIndicator() const;
    QPushButton *locateButton() const;
    QPushButton *setSelectedButton() const;
    QPushButton *quickLookButton() const;
    QPushButton *revealButton() const;
    QPushButton *cancelButton() const;
    bool progressIsRunning() const { return m_progressRunning; }

signals:
    void sheetEnded(int code);

private:
    class ResultsModel;
    class Sheet;
    class QuickLook;

    void loadView();
    void awakeFromNib();
    void setProgressRunning(bool running);
    void updateData(kestora::platform::FileSearch *search, bool finished);
    kestora::platform::FileSearch *currentQuery() const;

    Delegate *m_delegate;
    kestora::platform::Defaults *m_defaults;
    Services m_services;
    KSDocFileList m_missingDocFiles;
    qint64 m_missingDocFileIndex = 0;
    std::optional<QString> m_titleFormatString;
    std::optional<int> m_endCode;
    bool m_progressRunning = false;

    QPointer<QDialog> m_window;
    std::unique_ptr<Ui::LocateFile> m_ui;
    SegmentedControl *m_indexSegmented = nullptr;
    SegmentedControl *m_scopeSegmented = nullptr;
    ResultsModel *m_results = nullptr;
    KSPathAndInfoTextCell *m_pathCell = nullptr;
    std::unique_ptr<QuickLook> m_quickLook;
};
