/*
 * Keeps the progress state of a scan or collect sheet in a model and draws it in a window-modal
 * dialog. The model stores title, description, progress and the cancel flag, and passes each
 * change to its view if it has one, so a run can go on with no window at all. Scanner
 * notifications enter through the model and move the bar or replace the description. In the other
 * direction, the dialog's button and its reject path ask the model to cancel. The dialog registers
 * itself as the view when built and withdraws when destroyed.
 */
#include "document/StatusSheet.h"

#include "inspection/VDDocumentScanner.h"
#include "platform/core/Localization.h"

#include "ui_StatusSheet.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

using kestora::platform::Notification;

StatusSheetView::~StatusSheetView() = default;

// --- StatusSheetModel ----------------------------------------------------------------------------

StatusSheetModel::StatusSheetModel(StatusSheetView *view) : m_view(view) {}

// Clears what the last run left before the view is shown, so no old title or cancel request
// carries over. The bar then stays busy until the caller turns indeterminate off.
void StatusSheetModel::openStatusSheet()
{
    // Relaxed order is enough because the flag stands alone: no other data is published through
    // it.
    m_cancel->store(false, std::memory_order_relaxed);
    setIcon(QImage());
    setTitle(QString());
    setDescription(QString());
    m_progress.value = 0.0;
    m_progress.indeterminate = false;
    pushProgress();
    m_open = true;
    if (m_view)
        m_view->showSheet();
    setIndeterminate(true);
}

// Title, progress and the cancel flag keep their values, so a cancel can still be read after the
// sheet has closed.
void StatusSheetModel::closeStatusSheet()
{
    m_open = false;
    if (m_view)
        m_view->hideSheet();
}

void StatusSheetModel::setIcon(const QImage &icon)
{
    if (m_view)
        m_view->setIcon(icon);
}

void StatusSheetModel::setTitle(const QString &title)
{
    m_title = title;
    if (m_view)
        m_view->setTitle(title);
}

void StatusSheetModel::setDescription(const QString &description)
{
    m_description = description;
    if (m_view)
        m_view->setDescription(description);
}

void StatusSheetModel::display()
{
    if (m_view)
        m_view->display();
}

// A negative count becomes 0. The indeterminate state is left as it was.
void StatusSheetModel::clearProgressWithCount(int count)
{
    m_progress.minimum = 0.0;
    m_progress.maximum = std::max(count, 0);
    m_progress.value = 0.0;
    pushProgress();
}

void StatusSheetModel::setIndeterminate(bool indeterminate)
{
    m_progress.indeterminate = indeterminate;
    pushProgress();
}

// Drops the fraction of the current entry before adding, so a partly counted entry isn't counted
// twice: 2.75 plus 1 gives 3, not 3.75.
void StatusSheetModel::incrementWithDelta(double delta)
{
    setValue(std::floor(m_progress.value) + delta);
}

void StatusSheetModel::setValue(double value)
{
    m_progress.value = value;
    pushProgress();
}

// The fraction is taken from the start of the current entry and doesn't add up: at 2, reports of
// 0.25 and then 0.5 give 2.25 and 2.5. A missing or non-finite number, or an empty message, leaves
// the sheet as it is.
void StatusSheetModel::processScanningStatusNotification(const Notification &notification)
{
    if (notification.name == VDQNScanningStatusChangedNotification) {
        const QVariant fraction = notification.userInfo.value(VDQNScanningStatusCompleteKey);
        bool ok = false;
        const double value = fraction.toDouble(&ok);
        if (ok && std::isfinite(value))
            setValue(std::floor(m_progress.value) + value);
    } else if (notification.name == VDQNScanningStatusMessageNotification) {
        const QVariant text = notification.userInfo.value(VDQNScanningStatusMessageKey);
        if (text.metaType().id() == QMetaType::QString && !text.toString().isEmpty())
            setDescription(text.toString());
    }
}

void StatusSheetModel::pushProgress()
{
    if (m_view)
        m_view->setProgress(m_progress);
}

// --- StatusSheet ---------------------------------------------------------------------------------

namespace {
// The bar works in thousandths so that fractions of an entry show.
constexpr int kBarScale = 1000;
} // namespace

StatusSheet::StatusSheet(StatusSheetModel &model, QWidget *documentWindow)
    : QDialog(documentWindow), m_model(model), m_ui(std::make_unique<Ui::StatusSheet>())
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    QFont titleFont = m_ui->sheetTitle->font();
    titleFont.setBold(true);
    m_ui->sheetTitle->setFont(titleFont);
    QFont descriptionFont = m_ui->sheetDescription->font();
    // A font sized in pixels reports -1 here and keeps its size.
    if (descriptionFont.pointSizeF() > 0)
        descriptionFont.setPointSizeF(descriptionFont.pointSizeF() * 0.85);
    m_ui->sheetDescription->setFont(descriptionFont);
    m_ui->sheetCancelButton->setText(kestora::platform::localizedString("Cancel"));
    connect(m_ui->sheetCancelButton, &QPushButton::clicked, this, [this] { m_model.cancelCurrentEvent(); });
    m_model.setView(this);
}

StatusSheet::~StatusSheet()
{
    m_model.setView(nullptr);
}

void StatusSheet::showSheet()
{
    show();
    raise();
}

void StatusSheet::hideSheet()
{
    hide();
}

void StatusSheet::setIcon(const QImage &icon)
{
    m_ui->sheetIconView->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
}

void StatusSheet::setTitle(const QString &title)
{
    m_fullTitle = title;
    showElided();
}

void StatusSheet::setDescription(const QString &description)
{
    m_fullDescription = description;
    showElided();
}

void StatusSheet::setProgress(const SheetProgress &progress)
{
    QProgressBar *bar = m_ui->sheetProgressIndicator;
    if (progress.indeterminate) {
        // Qt shows a busy bar when minimum and maximum are both 0.
        bar->setRange(0, 0);
        return;
    }
    // 2.25 entries become 2250. Clamping before the cast keeps huge values within int.
    const auto scaled = [](double v) {
        return int(std::clamp(v * kBarScale, double(std::numeric_limits<int>::min() / 2),
                              double(std::numeric_limits<int>::max() / 2)));
    };
    const int minimum = scaled(progress.minimum);
    const int maximum = std::max(minimum, scaled(progress.maximum));
    bar->setRange(minimum, maximum);
    // The model may run past the maximum (images scanned on the way); the bar shows it full.
    bar->setValue(std::clamp(scaled(progress.value), minimum, maximum));
}

void StatusSheet::display()
{
    repaint();
}

QString StatusSheet::shownTitle() const
{
    return m_ui->sheetTitle->text();
}

QString StatusSheet::shownDescription() const
{
    return m_ui->sheetDescription->text();
}

int StatusSheet::barValue() const
{
    return m_ui->sheetProgressIndicator->value();
}

int StatusSheet::barMaximum() const
{
    return m_ui->sheetProgressIndicator->maximum();
}

bool StatusSheet::barIsIndeterminate() const
{
    return m_ui->sheetProgressIndicator->minimum() == 0 && m_ui->sheetProgressIndicator->maximum() == 0;
}

QPushButton *StatusSheet::cancelButton() const
{
    return m_ui->sheetCancelButton;
}

// Escape and closing the dialog end up here. The base class isn't called, so the sheet stays up
// until the model hides it.
void StatusSheet::reject()
{
    m_model.cancelCurrentEvent();
}

void StatusSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    showElided();
}

// Always cuts from the stored full text, so widening the sheet brings back what was hidden; the
// tooltip holds it whole.
void StatusSheet::showElided()
{
    // Long names and paths are cut at their tail, so the sheet keeps its size.
    const auto elide = [](QLabel *label, const QString &text) {
        const int width = std::max(label->width(), label->minimumWidth());
        label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, width));
        label->setToolTip(text);
    };
    elide(m_ui->sheetTitle, m_fullTitle);
    elide(m_ui->sheetDescription, m_fullDescription);
}
