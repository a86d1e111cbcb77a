#pragma once

// KSPreviewPanel: the one preview panel of the application. A floating tool window that shows
// the items it is given one at a time, with the previous and next items a click (or the arrow
// keys of the window underneath) away. It never takes the focus, so the list the user came
// from keeps the keys.
//
// The panel finds its items itself: while it is open it asks the controller of the active
// window (the window the user works in, never the panel) whether it wants to control the
// panel, and that controller then sets itself as the panel's data source and delegate until
// the panel passes to another window's controller or closes. Windows register their
// controller; a window without one passes the question to the window it belongs to.
//
// Pictures are asked of a picture source, which answers later on the main thread; a spinner
// turns until the picture comes. Every index is checked against the data source's count.
//
// Main thread only.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class KSPreviewPanel;
class KSPreviewPanelPictureSource;
class QLabel;
class QToolButton;

class KSPreviewPanelDataSource {
public:
    virtual ~KSPreviewPanelDataSource();
    virtual qint64 numberOfPreviewItemsInPreviewPanel(KSPreviewPanel &panel) = 0;
    // An empty URL for an index the source does not have (any more).
    virtual QUrl previewPanelPreviewItemAtIndex(KSPreviewPanel &panel, qint64 index) = 0;
};

class KSPreviewPanelDelegate {
public:
    virtual ~KSPreviewPanelDelegate();
    // True when the delegate has dealt with the event (the panel then does nothing with it).
    virtual bool previewPanelHandleEvent(KSPreviewPanel &panel, QEvent *event);
    // Where on screen the item is shown in the delegate's window (the panel opens beside it);
    // empty when it is not shown.
    virtual QRect previewPanelSourceFrameOnScreenForPreviewItem(KSPreviewPanel &panel, const QUrl &item);
};

class KSPreviewPanelController {
public:
    virtual ~KSPreviewPanelController();
    virtual bool acceptsPreviewPanelControl(KSPreviewPanel &panel) = 0;
    virtual void beginPreviewPanelControl(KSPreviewPanel &panel) = 0;
    virtual void endPreviewPanelControl(KSPreviewPanel &panel) = 0;
};

// A window's controller that serves a list of items made afresh at every question (so an index
// the panel kept from before a change is checked against the list as it is now). It controls
// the panel whenever asked, and lets go only of what is its own: another window's controller
// may hold the panel already.
class KSPreviewItemListController : public KSPreviewPanelController,
                                    public KSPreviewPanelDataSource,
                                    public KSPreviewPanelDelegate {
public:
    ~KSPreviewItemListController() override;
    virtual QList<QUrl> previewItemURLs() const = 0;
    // What makes the panel's pictures while this controls it (not owned; may be null).
    void setPictureSource(KSPreviewPanelPictureSource *source) { m_pictures = source; }

    bool acceptsPreviewPanelControl(KSPreviewPanel &panel) override;
    void beginPreviewPanelControl(KSPreviewPanel &panel) override;
    void endPreviewPanelControl(KSPreviewPanel &panel) override;
    qint64 numberOfPreviewItemsInPreviewPanel(KSPreviewPanel &panel) override;
    QUrl previewPanelPreviewItemAtIndex(KSPreviewPanel &panel, qint64 index) override;

private:
    KSPreviewPanelPictureSource *m_pictures = nullptr;
};

// What the panel shows of an item.
struct KSPreviewPicture {
    QImage image;    // the picture fitted to the size asked for; null for none
    QString caption; // the item's name (and what it is)
};

class KSPreviewPanelPictureSource {
public:
    virtual ~KSPreviewPanelPictureSource();
    // Wants the picture of the item fitted into size; the answer goes to setPicture(request, …)
    // on the main thread, at once or later.
    virtual void previewPanelWantsPicture(KSPreviewPanel &panel, quint64 request, const QUrl &item,
                                          const QSize &size) = 0;
};

class KSPreviewPanel : public QWidget {
    Q_OBJECT

public:
    // The shared panel, made on first use.
    static KSPreviewPanel *sharedPreviewPanel();
    static bool sharedPreviewPanelExists();

    // Registers the controller of a window (a document window, a sheet); null unregisters.
    // The registration ends with the window.
    static void setControllerForWindow(QWidget *window, KSPreviewPanelController *controller);
    // The controller that answers for the window: its own, else that of the window it belongs to.
    static KSPreviewPanelController *controllerForWindow(const QWidget *window);
    // A command of the window opens or closes the panel: the window is the one the user works
    // in, also where the windowing system has not said so (yet).
    static void setWindowInUse(QWidget *window);

    explicit KSPreviewPanel(QWidget *parent = nullptr);
    ~KSPreviewPanel() override;

    bool isOpen() const { return isVisible(); }
    void orderFront();
    void orderOut();
    // Asks the data source again; the current item stays where it can.
    void reloadData();

    KSPreviewPanelController *currentController() const { return m_currentController; }
    // The controller of the active window now (the panel itself skipped); null for none.
    KSPreviewPanelController *controllerOfActiveWindow() const;
    // Hands the panel to the active window's controller when that is another one.
    void updateController();

    KSPreviewPanelDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(KSPreviewPanelDataSource *dataSource);
    KSPreviewPanelDelegate *delegate() const { return m_delegate; }
    void setDelegate(KSPreviewPanelDelegate *delegate);
    KSPreviewPanelPictureSource *pictureSource() const { return m_pictureSource; }
    void setPictureSource(KSPreviewPanelPictureSource *source);

    qint64 numberOfPreviewItems() const { return m_count; }
    qint64 currentPreviewItemIndex() const { return m_current; }
    QUrl currentPreviewItem() const { return m_currentItem; }
    // An index outside the items is ignored.
    void setCurrentPreviewItemIndex(qint64 index);
    void selectNextItem();
    void selectPreviousItem();

    // The answer to a picture request; one that is no longer current is dropped.
    void setPicture(quint64 request, const KSPreviewPicture &picture);
    bool isWaitingForPicture() const { return m_waiting; }
    // The picture shown now (null while waiting or when the item has none).
    QImage shownPicture() const { return m_picture.image; }
    QString shownCaption() const;

    // The size pictures are asked at: the panel's picture area.
    QSize pictureSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setCurrentController(KSPreviewPanelController *controller);
    void showCurrentItem();
    void updateButtons();
    void rememberActiveWindow();

    KSPreviewPanelController *m_currentController = nullptr;
    KSPreviewPanelDataSource *m_dataSource = nullptr;
    KSPreviewPanelDelegate *m_delegate = nullptr;
    KSPreviewPanelPictureSource *m_pictureSource = nullptr;
    // The window the user last worked in, which the panel reads while it is in front itself.
    QPointer<QWidget> m_lastActiveWindow;

    qint64 m_count = 0;
    qint64 m_current = -1;
    QUrl m_currentItem;
    quint64 m_request = 0;
    bool m_waiting = false;
    KSPreviewPicture m_picture;
    QTimer m_spinner;
    int m_spinnerStep = 0;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_counter = nullptr;
};
