#pragma once

// Small pieces the windows are built from: an image-browser item, an info-table
// holder and a callout view, kept for interface files; nothing uses them.

#include "widgets/KSImageFlowView.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

struct KSImageFlowBrowswerItem {
    // The representation is always an image object.
    static constexpr const char *imageRepresentationType = "IKImageBrowserNSImageRepresentationType";

    QString imageUID;
    QImage imageRepresentation;
    QString imageTitle;
};

// Holds entries (opaque to the widgets) for an info table; it answers no table requests.
struct KSInfoTableViewProvider {
    std::vector<std::shared_ptr<void>> docFiles;
    std::shared_ptr<void> docFile;
};

class VDPopUpPanelView : public QWidget {
    Q_OBJECT

public:
    explicit VDPopUpPanelView(QWidget *parent = nullptr);

    // Not owned and not shown inside this view.
    QWidget *contentView() const { return m_contentView; }
    void setContentView(QWidget *view) { m_contentView = view; }
    QSizeF stemSize() const { return m_stemSize; }
    void setStemSize(const QSizeF &size) { m_stemSize = size; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    QColor bezelColor() const { return m_bezelColor; }
    void setBezelColor(const QColor &color) { m_bezelColor = color; }
    double bezelWidth() const { return m_bezelWidth; }
    void setBezelWidth(double width) { m_bezelWidth = width; }
    double bezelCornerRadius() const { return m_bezelCornerRadius; }
    void setBezelCornerRadius(double radius) { m_bezelCornerRadius = radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_contentView;
    QSizeF m_stemSize{27, 14};
    QColor m_backgroundColor = QColor::fromRgbF(25 / 255.0f, 25 / 255.0f, 25 / 255.0f, 0.85f);
    QColor m_bezelColor = Qt::white;
    double m_bezelWidth = 2.0;
    double m_bezelCornerRadius = 4.0;
};

// A blur behind a window needs a compositor interface that the desktops here don't share; the
// window is left as it is.
void VDAddWindowBlurFilter(QWidget *window);
