#pragma once

// Tells a watching program (the start-up benchmark) when a document window first draws: one
// line "first-paint" on standard output, flushed at once, then nothing more. Installed only
// when the environment variable KESTORA_REPORT_FIRST_PAINT is set.

#include <QObject>

class FirstPaintReporter : public QObject {
    Q_OBJECT

public:
    static bool isRequested();
    // Watches every widget of the application until the first document window paints.
    explicit FirstPaintReporter(QObject *parent = nullptr);
    ~FirstPaintReporter() override;

    bool hasReported() const { return m_reported; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_reported = false;
};
