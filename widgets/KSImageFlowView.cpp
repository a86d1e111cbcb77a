/*
 * Shows a list as a strip of perspective cards with reflections and glides to the selected one.
 * Items are fetched on demand by itemAt(), turned into pixmaps by cardFor() and placed by
 * slotsAt(), which serves both painting and hit testing. m_selected takes the new index at once,
 * while m_position, the fractional index at the middle of the view, follows it by way of
 * startGlide() and advanceAnimation(). Previews are requested around m_position and come back
 * through setPreview(); they are keyed by imageUID, items and cards by index.
 */
#include "widgets/KSImageFlowView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

KSImageFlowDataSource::~KSImageFlowDataSource() = default;
KSImageFlowDelegate::~KSImageFlowDelegate() = default;
// The notices have empty bodies, so a delegate overrides just those it wants.
void KSImageFlowDelegate::imageFlowDidSelectItemAtIndex(KSImageFlowView &, qint64) {}
void KSImageFlowDelegate::imageFlowWillStabilize(KSImageFlowView &) {}
void KSImageFlowDelegate::imageFlowDidStabilize(KSImageFlowView &) {}
void KSImageFlowDelegate::imageFlowCellWasDoubleClickedAtIndex(KSImageFlowView &, qint64) {}
KSImageFlowPreviewSource::~KSImageFlowPreviewSource() = default;
KSImageFlowClock::~KSImageFlowClock() = default;

namespace {

// The strip's measures, as fractions of the item size.
constexpr double kReflection = 0.3;    // the mirror image's height
constexpr double kFirstSide = 0.72;    // from the centre to the first item either side
constexpr double kSideStep = 0.27;     // between further items
constexpr double kSideDepth = 0.35;    // how far the side items stand back
constexpr double kFocalLength = 2.2;   // of the perspective
constexpr double kSideAngle = 65.0;    // degrees the side items are turned
// The longest glide, in items: a jump further starts this close to its end, so the strip never
// races through thousands of items.
constexpr double kLongestGlide = 8.0;

// Starts fast and slows toward the end: half the time covers 1 - 0.125 = 0.875 of the way.
double easeOut(double t)
{
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

} // namespace

KSImageFlowView::KSImageFlowView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Holds because paintEvent() fills the whole widget with black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_realClock.start();
    // About 60 ticks a second. The position is computed from the clock and not from the number of
    // ticks, so a late tick skips a frame without lengthening the glide.
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KSImageFlowView::advanceAnimation);
}

KSImageFlowView::~KSImageFlowView() = default;

void KSImageFlowView::setDataSource(KSImageFlowDataSource *dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void KSImageFlowView::setDelegate(KSImageFlowDelegate *delegate)
{
    m_delegate = delegate;
}

void KSImageFlowView::setPreviewSource(KSImageFlowPreviewSource *previewSource)
{
    m_previewSource = previewSource;
    // Emptied so that the new source is asked for pictures still pending with the old one.
    // Previews that have already arrived are kept.
    m_requested.clear();
    requestPreviews();
}

void KSImageFlowView::setClock(const KSImageFlowClock *clock)
{
    m_clock = clock;
    // The clocks may count from different origins, so a start time read from the previous one
    // cannot be compared with now().
    m_glideStart = now();
}

qint64 KSImageFlowView::now() const
{
    return m_clock ? m_clock->milliseconds() : m_realClock.elapsed();
}

QSize KSImageFlowView::itemSize() const
{
    // Cards are square, 0.6 of the view's height and at least 16: a height of 300 gives 180.
    const int side = std::max(16, int(std::lround(height() * 0.6)));
    return {side, side};
}

// ---- the list

void KSImageFlowView::reloadData()
{
    // A negative count is taken as an empty list. m_previews is not cleared in this method, so
    // pictures whose imageUID returns are used again.
    m_count = m_dataSource ? std::max<qint64>(0, m_dataSource->numberOfItemsInImageFlow(*this)) : 0;
    m_items.clear();
    m_cards.clear();
    if (m_count == 0) {
        m_selected = NoSelection;
        m_position = m_glideFrom = m_glideTo = 0;
        m_gliding = false;
        m_timer.stop();
    } else {
        const double last = double(m_count - 1);
        if (m_selected == NoSelection)
            m_selected = 0;
        // A selection past the new end moves to the last item: index 9 in a list cut to 4 items
        // becomes 3. selectionChanged is not emitted here, even when the index changes.
        m_selected = std::min(m_selected, m_count - 1);
        m_position = std::clamp(m_position, 0.0, last);
        m_glideFrom = std::clamp(m_glideFrom, 0.0, last);
        // A glide under way carries on to the adjusted target; a strip at rest jumps there.
        m_glideTo = double(m_selected);
        if (!m_gliding)
            m_position = m_glideTo;
    }
    // Comes before dropFarPreviews(), which decides what to keep from m_items. That was emptied
    // above, and with a preview source this call fills it again around the position.
    requestPreviews();
    dropFarPreviews();
    update();
}

std::optional<KSImageFlowItem> KSImageFlowView::itemAt(qint64 index)
{
    if (index < 0 || index >= m_count || !m_dataSource)
        return std::nullopt;
    // The source is asked once per index, until reloadData() or dropFarPreviews() forgets the
    // item. Callers get a copy, which stays valid when m_items changes.
    auto found = m_items.find(index);
    if (found == m_items.end())
        found = m_items.insert(index, m_dataSource->imageFlowItemAtIndex(*this, index));
    return *found;
}

// ---- the selection and its glide

void KSImageFlowView::setSelectedIndex(qint64 index)
{
    if (index < 0 || index >= m_count || index == m_selected)
        return;
    // Set before the glide and the signal, so a slot that reads the selection already sees the new
    // index.
    m_selected = index;
    startGlide(double(index));
    emit selectionChanged(index);
}

void KSImageFlowView::selectByUser(qint64 index)
{
    // Tested here as well because setSelectedIndex() does not report whether it changed anything,
    // and the delegate is told of real changes only. A direct call of setSelectedIndex() emits the
    // signal without telling the delegate.
    if (index < 0 || index >= m_count || index == m_selected)
        return;
    setSelectedIndex(index);
    if (m_delegate)
        m_delegate->imageFlowDidSelectItemAtIndex(*this, index);
}

void KSImageFlowView::startGlide(double to)
{
    const double distance = to - m_position;
    // Going from 0 to 100 starts at 92, while going from 5 to 2 starts at 5. A glide begun during
    // another starts from the present fractional position.
    m_glideFrom = std::abs(distance) > kLongestGlide ? to - std::copysign(kLongestGlide, distance) : m_position;
    m_position = m_glideFrom;
    m_glideTo = to;
    m_glideStart = now();
    m_gliding = true;
    m_timer.start();
    requestPreviews();
    update();
}

void KSImageFlowView::advanceAnimation()
{
    if (!m_gliding)
        return;
    const double t = double(now() - m_glideStart) / GlideMilliseconds;
    if (t < 1.0) {
        // The lower bound keeps the strip at its start if the clock reads earlier than
        // m_glideStart.
        m_position = m_glideFrom + (m_glideTo - m_glideFrom) * easeOut(std::max(0.0, t));
        requestPreviews();
        update();
        return;
    }
    // Lands exactly on the target, free of rounding. The glide is closed before the delegate is
    // called, so a delegate that selects another item from there starts a fresh one.
    m_position = m_glideTo;
    m_gliding = false;
    m_timer.stop();
    requestPreviews();
    dropFarPreviews();
    update();
    if (m_delegate) {
        m_delegate->imageFlowWillStabilize(*this);
        m_delegate->imageFlowDidStabilize(*this);
    }
}

// ---- layout

QVector<KSImageFlowView::Slot> KSImageFlowView::slotsAt(double position) const
{
    QVector<Slot> placed;
    if (m_count == 0)
        return placed;
    const QSize size = itemSize();
    const double s = size.width();
    const double reflection = std::round(s * kReflection);
    const double top = std::round(height() * 0.07);
    // The perspective shrinks and grows cards about this height, the middle of the picture without
    // its reflection.
    const double horizon = top + s / 2;
    const double centre = width() / 2.0;
    const double focal = s * kFocalLength;
    // Items beyond the half width are out of sight.
    const double perSide = std::ceil((width() / 2.0 - s * kFirstSide) / (s * kSideStep)) + 2;
    // With a width of 800 and items of 180, perSide is ceil(270.4 / 48.6) + 2 = 8, so position 10
    // lays out items 2 to 18, cut at the ends of the list.
    const qint64 first = std::max<qint64>(0, qint64(std::floor(position - perSide)));
    const qint64 last = std::min<qint64>(m_count - 1, qint64(std::ceil(position + perSide)));
    QPolygonF source; // four corners: QPolygonF(QRectF) would close the ring with a fifth
    source << QPointF(0, 0) << QPointF(s, 0) << QPointF(s, s + reflection) << QPointF(0, s + reflection);
    for (qint64 i = first; i <= last; ++i) {
        const double d = double(i) - position;
        // Turn and depth grow over the first item of distance and then stay put, so a card swings
        // round smoothly as it passes the middle.
        const double reach = std::min(std::abs(d), 1.0);
        // For s = 100, offsets 0.5, 1, 2 and -3 give 36, 72, 99 and -126. Both branches give 72 at
        // offset 1, so there is no jump between them.
        const double x = std::abs(d) <= 1.0 ? d * s * kFirstSide
                                            : std::copysign(s * kFirstSide + (std::abs(d) - 1.0) * s * kSideStep, d);
        const double angle = std::copysign(reach * kSideAngle, d) * M_PI / 180.0;
        const double depth = reach * s * kSideDepth;
        // The card turns about its upright middle; its outer edge comes toward the viewer.
        QPolygonF quad;
        const double edges[] = {-s / 2, s / 2};
        QPointF corners[2][2];
        for (int e = 0; e < 2; ++e) {
            const double ex = edges[e];
            const double z = depth - ex * std::sin(angle);
            // The perspective scale, 1 at z = 0. For s = 100 and a card fully turned on the right,
            // the outer edge has z = 35 - 45.3 = -10.3 and k of about 1.05, the inner edge z =
            // 80.3 and k of about 0.73.
            const double k = focal / (focal + z);
            const double px = centre + x + ex * std::cos(angle) * k;
            corners[e][0] = QPointF(px, horizon - s / 2 * k);
            corners[e][1] = QPointF(px, horizon + (s / 2 + reflection) * k);
        }
        // Same corner order as source: top left, top right, bottom right, bottom left. Another
        // order would twist or mirror the card.
        quad << corners[0][0] << corners[1][0] << corners[1][1] << corners[0][1];
        QTransform transform;
        // Fails for a quad with no usable mapping; that card is then neither drawn nor clickable.
        if (!QTransform::quadToQuad(source, quad, transform))
            continue;
        placed.push_back({i, transform, d});
    }
    // Back to front: the outermost first, the selected one last.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Slot &a, const Slot &b) { return std::abs(a.offset) > std::abs(b.offset); });
    return placed;
}

std::pair<qint64, qint64> KSImageFlowView::wantedRange() const
{
    // An empty range with last below first: loops over it do not run and its span is 0.
    if (m_count == 0)
        return {0, -1};
    const double s = itemSize().width();
    const double perSide = std::ceil((width() / 2.0 - s * kFirstSide) / (s * kSideStep)) + 1;
    const qint64 reach = qint64(perSide) + PreviewMargin;
    const qint64 at = qint64(std::lround(m_position));
    return {std::max<qint64>(0, at - reach), std::min<qint64>(m_count - 1, at + reach)};
}

// Where the selected picture stands once the strip is at rest; a running glide is ignored. The top
// and size have to stay in step with slotsAt().
QRect KSImageFlowView::selectedImageFrame() const
{
    if (m_selected == NoSelection)
        return {};
    const QSize size = itemSize();
    const int top = int(std::lround(height() * 0.07));
    return QRect(int(std::lround(width() / 2.0 - size.width() / 2.0)), top, size.width(), size.height());
}

std::optional<qint64> KSImageFlowView::indexAt(const QPointF &point) const
{
    const QVector<Slot> placed = slotsAt(m_position);
    const double s = itemSize().width();
    // Runs against the painting order, so where cards overlap the one in front gets the click.
    for (auto slot = placed.crbegin(); slot != placed.crend(); ++slot) {
        bool invertible = false;
        const QPointF local = slot->transform.inverted(&invertible).map(point);
        // Tests the square picture area alone; a point on a card's reflection does not count as a
        // hit on that card.
        if (invertible && QRectF(0, 0, s, s).contains(local))
            return slot->index;
    }
    return std::nullopt;
}

// ---- pictures

QPixmap KSImageFlowView::cardPixmap(const QImage &image) const
{
    const QSize size = itemSize();
    const int s = size.width();
    // Rounded as in slotsAt(), so the pixmap has the size of the source quad that the transform
    // maps.
    const int reflection = int(std::round(s * kReflection));
    QImage card(s, s + reflection, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    QPainter p(&card);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage fitted;
    if (image.isNull()) {
        // Nothing to show: a dim card keeps the item's place.
        fitted = QImage(s * 3 / 4, s * 3 / 4, QImage::Format_ARGB32_Premultiplied);
        fitted.fill(QColor(60, 60, 60));
    } else {
        // Small pictures are enlarged as well, until one side fills the card.
        fitted = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Standing on the floor, in the middle.
    const QPoint at((s - fitted.width()) / 2, s - fitted.height());
    p.drawImage(at, fitted);
    // The mirror image, fading out.
    QImage mirror = fitted.mirrored(false, true).copy(0, 0, fitted.width(), std::min(reflection, fitted.height()));
    {
        // The inner scope ends this painter before the mirror image is drawn onto the card.
        QPainter m(&mirror);
        // Keeps the picture's colours and multiplies its opacity by the gradient's: 100 of 255 at
        // the floor, about 0.39, down to 0.
        m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, mirror.height());
        fade.setColorAt(0, QColor(0, 0, 0, 100));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        m.fillRect(mirror.rect(), fade);
    }
    p.drawImage(QPoint(at.x(), s), mirror);
    // The painter has to let go of the card before the image is moved into the pixmap.
    p.end();
    return QPixmap::fromImage(std::move(card));
}

// The reference points into m_cards or at m_blank, so use it before either changes, as
// paintEvent() does.
const QPixmap &KSImageFlowView::cardFor(qint64 index)
{
    const auto cached = m_cards.constFind(index);
    if (cached != m_cards.constEnd())
        return *cached;
    const std::optional<KSImageFlowItem> item = itemAt(index);
    if (!item) {
        if (m_blank.isNull())
            m_blank = cardPixmap({});
        return m_blank;
    }
    if (item->representationType == KSImageFlowItem::RepresentationType::QuickLookPath) {
        const auto preview = m_previews.constFind(item->imageUID);
        if (preview != m_previews.constEnd() && !preview->isNull())
            return *m_cards.insert(index, *preview);
        // The icon stands in until setPreview() removes this card, and the next paint then picks
        // up the preview.
        return *m_cards.insert(index, cardPixmap(item->icon));
    }
    const QImage image = item->representation.value<QImage>();
    // A representation that holds no image falls back to the icon.
    return *m_cards.insert(index, cardPixmap(image.isNull() ? item->icon : image));
}

void KSImageFlowView::requestPreviews()
{
    if (!m_previewSource || m_count == 0)
        return;
    const auto [first, last] = wantedRange();
    const QSize size = itemSize();
    for (qint64 i = first; i <= last; ++i) {
        const std::optional<KSImageFlowItem> item = itemAt(i);
        if (!item || item->representationType != KSImageFlowItem::RepresentationType::QuickLookPath
            || m_previews.contains(item->imageUID) || m_requested.contains(item->imageUID))
            continue;
        // Recorded before the call, because setPreview() ignores an imageUID that is not in the
        // set and the source may answer from within the call.
        m_requested.insert(item->imageUID);
        m_previewSource->imageFlowWantsPreview(*this, *item, size);
        // The source may have answered at once, or reloaded us: the list may be another now.
        if (i >= m_count)
            break;
    }
}

void KSImageFlowView::setPreview(const QString &imageUID, const QImage &image)
{
    // Drops answers that were not asked for, or whose request has since been forgotten after a
    // resize, a new source or a trim.
    if (!m_requested.contains(imageUID))
        return;
    // A null pixmap marks an answer without a picture: the icon stays and nothing is asked again.
    m_previews.insert(imageUID, image.isNull() ? QPixmap() : cardPixmap(image));
    // Several indexes may share one imageUID, so the whole map is searched and each card built
    // from the icon is dropped.
    for (auto item = m_items.cbegin(); item != m_items.cend(); ++item) {
        if (item.value() && item.value()->imageUID == imageUID)
            m_cards.remove(item.key());
    }
    update();
}

void KSImageFlowView::dropFarPreviews()
{
    const auto [first, last] = wantedRange();
    const qint64 span = last - first + 1;
    // Items well outside the neighbourhood are forgotten, their pictures too.
    QSet<QString> kept;
    for (auto item = m_items.begin(); item != m_items.end();) {
        // For a range of 100 to 120 the span is 21, and items 79 to 141 are kept.
        if (item.key() < first - span || item.key() > last + span) {
            m_cards.remove(item.key());
            item = m_items.erase(item);
        } else {
            if (item.value())
                kept.insert(item.value()->imageUID);
            ++item;
        }
    }
    const qsizetype limit = std::max<qsizetype>(96, 3 * span);
    // Below the limit, pictures of forgotten items stay, so scrolling back finds them without a
    // new request.
    if (m_previews.size() <= limit && m_requested.size() <= limit)
        return;
    for (auto preview = m_previews.begin(); preview != m_previews.end();) {
        if (kept.contains(preview.key()))
            ++preview;
        else
            preview = m_previews.erase(preview);
    }
    // Trimmed along with the previews: an imageUID left here without its picture would not be
    // requested again.
    for (auto uid = m_requested.begin(); uid != m_requested.end();) {
        if (kept.contains(*uid))
            ++uid;
        else
            uid = m_requested.erase(uid);
    }
}

// ---- drawing and events

void KSImageFlowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_count == 0)
        return;
    const QVector<Slot> placed = slotsAt(m_position);
    for (const Slot &slot : placed) {
        const QPixmap &card = cardFor(slot.index);
        // Filtering shows only on the items near the middle; the far ones are narrow slivers,
        // and sampling them plainly keeps a frame within its time on a long strip.
        p.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(slot.offset) < 2.0);
        p.setTransform(slot.transform);
        // Offset 2 is drawn at 0.82; the floor of 0.35 is reached a little past offset 7.
        p.setOpacity(std::max(0.35, 1.0 - 0.09 * std::abs(slot.offset)));
        p.drawPixmap(0, 0, card);
    }
    // The title is laid out in widget coordinates, so the last card's transform has to go first.
    p.resetTransform();
    p.setOpacity(1.0);
    // Uses m_selected, so the title changes as soon as a glide starts, before the card arrives.
    if (const std::optional<KSImageFlowItem> item = itemAt(m_selected); item && !item->imageTitle.isEmpty()) {
        QFont font = p.font();
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        const QFontMetrics metrics(font);
        const QRect band(width() / 10, height() - metrics.height() - 6, width() * 8 / 10, metrics.height());
        p.drawText(band, Qt::AlignCenter, metrics.elidedText(item->imageTitle, Qt::ElideMiddle, band.width()));
    }
}

void KSImageFlowView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<qint64> index = indexAt(event->position()))
        selectByUser(*index);
}

void KSImageFlowView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<qint64> index = indexAt(event->position());
    // The first press of a double click may have selected another card and set the strip moving,
    // so the card now under the pointer is compared with the selection.
    if (index && *index == m_selected && m_delegate)
        m_delegate->imageFlowCellWasDoubleClickedAtIndex(*this, *index);
}

void KSImageFlowView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // The stronger axis counts, with its sign reversed: a vertical delta of -120 moves one item
    // forward, +240 two back.
    const int turn = std::abs(delta.x()) > std::abs(delta.y()) ? -delta.x() : -delta.y();
    if (turn == 0 || m_selected == NoSelection)
        return;
    // One item per notch, at least one for a touchpad's smaller steps.
    const qint64 steps = std::max(1, std::abs(turn) / 120);
    // At either end the clamp gives the present index, which selectByUser() ignores.
    selectByUser(std::clamp<qint64>(m_selected + (turn > 0 ? steps : -steps), 0, m_count - 1));
    event->accept();
}

void KSImageFlowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Pictures are kept at the item size, which follows the height.
    if (itemSize() == m_cardSize)
        return;
    m_cardSize = itemSize();
    m_cards.clear();
    m_previews.clear();
    // Has to be emptied together with m_previews; otherwise requestPreviews() would take the
    // discarded pictures for pending ones and skip them.
    m_requested.clear();
    m_blank = QPixmap();
    requestPreviews();
}
