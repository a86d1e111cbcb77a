#pragma once

// The status sheet of a collection document: a window-modal sheet over the document window with
// an icon, a title line ("Scanning: Poster.ai"), a description line (the scanner's latest
// message, "Found font: Helvetica"), a progress bar and Cancel. Scans and collects share it.
//
// StatusSheetModel keeps the sheet's state (the progress value lives here, not in the bar: values
// may pass the maximum and every increment reads the whole part of the current value, which a
// clamping, integer-only bar would spoil) and the document's cancel flag. It hands what to show to
// a StatusSheetView: the StatusSheet dialog in the application, a recorder in tests.
//
// Main thread only, except the cancel flag, which a worker polls between items.

#include "platform/core/NotificationCenter.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>

class QWidget;

namespace Ui {
class StatusSheet;
}

// What the bar shows.
struct SheetProgress {
    double minimum = 0.0;
    double maximum = 0.0;
    double value = 0.0;
    bool indeterminate = false;

    bool operator==(const SheetProgress &) const = default;
};

// Where the sheet's state is shown.
class StatusSheetView {
public:
    virtual ~StatusSheetView();
    virtual void showSheet() = 0;
    virtual void hideSheet() = 0;
    virtual void setIcon(const QImage &icon) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setDescription(const QString &description) = 0;
    virtual void setProgress(const SheetProgress &progress) = 0;
    // Draws what changed now (the main thread may be busy until the next event).
    virtual void display() = 0;
};

class StatusSheetModel {
public:
    // view may be null (nothing is shown); it must outlive the model or be replaced first.
    explicit StatusSheetModel(StatusSheetView *view = nullptr);
    void setView(StatusSheetView *view) { m_view = view; }

    // openStatusSheet: clears the cancel flag, icon and texts; bar at 0, determinate; shows the
    // sheet; then makes the bar indeterminate until the first document's scan has ended.
    void openStatusSheet();
    void closeStatusSheet();
    bool isOpen() const { return m_open; }

    void setIcon(const QImage &icon);
    void setTitle(const QString &title);
    void setDescription(const QString &description);
    void display();

    // _clearProgressIndicatorWithDocFiles: range 0 to count, value 0.
    void clearProgressWithCount(int count);
    void setIndeterminate(bool indeterminate);
    // Whole part of the current value plus delta.
    void incrementWithDelta(double delta);
    void setValue(double value);
    const SheetProgress &progress() const { return m_progress; }
    const QString &title() const { return m_title; }
    const QString &description() const { return m_description; }

    // _processScanningStatusNotification: a progress fraction moves the bar to the whole part of
    // its value plus the fraction; a message with a text becomes the description; anything else
    // is ignored.
    void processScanningStatusNotification(const kestora::platform::Notification &notification);

    // cancelCurrentEvent: — any thread.
    void cancelCurrentEvent() { m_cancel->store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return m_cancel->load(std::memory_order_relaxed); }
    // The flag itself, for a run to hand to the scanner: it stays valid for as long as the run
    // holds it, even when the sheet goes first.
    std::shared_ptr<const std::atomic<bool>> cancelFlag() const { return m_cancel; }

private:
    void pushProgress();

    StatusSheetView *m_view = nullptr;
    SheetProgress m_progress;
    QString m_title;
    QString m_description;
    bool m_open = false;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};

// The sheet as a window-modal dialog over the document window. Cancel calls the model's
// cancelCurrentEvent; the dialog never closes itself (the run that opened it closes it).
class StatusSheet : public QDialog, public StatusSheetView {
    Q_OBJECT

public:
    StatusSheet(StatusSheetModel &model, QWidget *documentWindow);
    ~StatusSheet() override;

    void showSheet() override;
    void hideSheet() override;
    void setIcon(const QImage &icon) override;
    void setTitle(const QString &title) override;
    void setDescription(const QString &description) override;
    void setProgress(const SheetProgress &progress) override;
    void display() override;

    // For tests and the window: what is shown.
    QString shownTitle() const;
    QString shownDescription() const;
    int barValue() const;
    int barMaximum() const;
    bool barIsIndeterminate() const;
    class QPushButton *cancelButton() const;

protected:
    // Esc and closing from the window manager act as Cancel; the sheet stays until the run ends.
    void reject() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showElided();

    StatusSheetModel &m_model;
    std::unique_ptr<Ui::StatusSheet> m_ui;
    QString m_fullTitle;
    QString m_fullDescription;
};
