#pragma once

// KSImageFlowView: a cover flow. A horizontal strip of large pictures in perspective, the
// selected one facing the user and the others turned away on either side, with their mirror
// images on the floor and the selected item's title below. A click on an item or a turn of the
// wheel moves the selection, which glides there; a double click on the selected item is handed
// to the delegate.
//
// The view never takes keyboard focus: the space key and type-ahead stay with the list beside
// it. It asks its data source for the count and for each item, and checks every index against
// the count of its last reload, so a source whose list got shorter meanwhile is never asked
// beyond it (and may still answer none). Pictures of files come from a preview source, asked
// only for the items in sight and a few either side; the item's icon stands in until one comes.
// The glide runs on a clock that can be replaced, so tests and benchmarks step it by hand.
//
// Main thread only.

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QVariant>
#include <QWidget>

#include <optional>

class KSImageFlowView;

// What the view shows of one item.
struct KSImageFlowItem {
    enum class RepresentationType {
        QuickLookPath, // representation is the path of a file whose preview is asked for
        Image,         // representation is a QImage (or nothing)
    };
    QString imageUID; // stays the same while the item exists; previews are kept under it
    RepresentationType representationType = RepresentationType::Image;
    QVariant representation;
    QString imageTitle;
    QImage icon; // drawn until the preview of a path arrives
};

class KSImageFlowDataSource {
public:
    virtual ~KSImageFlowDataSource();
    virtual qint64 numberOfItemsInImageFlow(KSImageFlowView &view) = 0;
    // None for an index the source does not have (any more).
    virtual std::optional<KSImageFlowItem> imageFlowItemAtIndex(KSImageFlowView &view, qint64 index) = 0;
};

class KSImageFlowDelegate {
public:
    virtual ~KSImageFlowDelegate();
    // The user moved the selection there.
    virtual void imageFlowDidSelectItemAtIndex(KSImageFlowView &view, qint64 index);
    // The strip is about to come to rest (and then has).
    virtual void imageFlowWillStabilize(KSImageFlowView &view);
    virtual void imageFlowDidStabilize(KSImageFlowView &view);
    virtual void imageFlowCellWasDoubleClickedAtIndex(KSImageFlowView &view, qint64 index);
};

class KSImageFlowPreviewSource {
public:
    virtual ~KSImageFlowPreviewSource();
    // Wants the picture of the file at the item's path, fitted into size; the answer comes
    // through KSImageFlowView::setPreview on the main thread, at once or later. Asked once per
    // item until its picture is dropped again (the view keeps those near the selection).
    virtual void imageFlowWantsPreview(KSImageFlowView &view, const KSImageFlowItem &item, const QSize &size) = 0;
};

// Milliseconds from any fixed start.
class KSImageFlowClock {
public:
    virtual ~KSImageFlowClock();
    virtual qint64 milliseconds() const = 0;
};

class KSImageFlowView : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 NoSelection = -1;
    // How long the strip takes to glide to a new selection.
    static constexpr int GlideMilliseconds = 300;
    // Items either side of those in sight whose previews are asked for ahead of time.
    static constexpr int PreviewMargin = 3;

    explicit KSImageFlowView(QWidget *parent = nullptr);
    ~KSImageFlowView() override;

    // Not owned; each must outlive the view or be cleared.
    void setDataSource(KSImageFlowDataSource *dataSource);
    void setDelegate(KSImageFlowDelegate *delegate);
    void setPreviewSource(KSImageFlowPreviewSource *previewSource);
    // Null puts back the real clock.
    void setClock(const KSImageFlowClock *clock);

    // Asks the data source again. The selection stays on its index, moved to the last item when
    // the list got shorter; previews are kept by item identifier.
    void reloadData();
    qint64 numberOfItems() const { return m_count; }

    qint64 selectedIndex() const { return m_selected; }
    // Glides there; an index outside the list is ignored. The delegate hears of user moves only.
    void setSelectedIndex(qint64 index);
    // Where the selected item's picture is drawn once the strip is at rest, in view coordinates;
    // empty without a selection.
    QRect selectedImageFrame() const;

    // The glide: whether it is under way, and one step of it at the clock's time now (the
    // view's timer calls this; tests and benchmarks may too).
    bool isAnimating() const { return m_gliding; }
    void advanceAnimation();
    // Where the strip stands now, in items (the selected index once at rest).
    double position() const { return m_position; }

    // The preview of the item with the identifier; a null image means the file gave none (the
    // icon stays). Ignored for an item that left the view's neighbourhood.
    void setPreview(const QString &imageUID, const QImage &image);
    bool hasPreview(const QString &imageUID) const { return m_previews.contains(imageUID); }
    // The size previews are asked at.
    QSize itemSize() const;
    // The indexes whose pictures are wanted now: those in sight and PreviewMargin either side.
    std::pair<qint64, qint64> wantedRange() const;

signals:
    void selectionChanged(qint64 index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot {
        qint64 index;
        QTransform transform; // from the card's pixmap to the view
        double offset;        // from the strip's position, in items
    };
    // The items drawn at the strip's position, back to front.
    QVector<Slot> slotsAt(double position) const;
    std::optional<qint64> indexAt(const QPointF &point) const;
    void selectByUser(qint64 index);
    void startGlide(double to);
    void requestPreviews();
    void dropFarPreviews();
    std::optional<KSImageFlowItem> itemAt(qint64 index);
    // The picture with its reflection below, fitted into the item size.
    QPixmap cardPixmap(const QImage &image) const;
    const QPixmap &cardFor(qint64 index);
    qint64 now() const;

    KSImageFlowDataSource *m_dataSource = nullptr;
    KSImageFlowDelegate *m_delegate = nullptr;
    KSImageFlowPreviewSource *m_previewSource = nullptr;
    const KSImageFlowClock *m_clock = nullptr;
    QElapsedTimer m_realClock;
    QTimer m_timer;

    qint64 m_count = 0;
    qint64 m_selected = NoSelection;
    double m_position = 0;
    double m_glideFrom = 0;
    double m_glideTo = 0;
    qint64 m_glideStart = 0;
    bool m_gliding = false;

    // By index, since the last reload: the items and their drawn cards (icon or preview).
    QHash<qint64, std::optional<KSImageFlowItem>> m_items;
    QHash<qint64, QPixmap> m_cards;
    // By identifier, across reloads: previews that came, and those asked for.
    QHash<QString, QPixmap> m_previews;
    QSet<QString> m_requested;
    QPixmap m_blank;
    QSize m_cardSize; // the item size the pictures above were made at
};
