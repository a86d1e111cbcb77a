#pragma once

// An image shown whole in the view's bounds: scaled down to fit, keeping its proportions, never
// scaled up, centred. A disabled view shows its image faded.

#include <QImage>
#include <QWidget>

class KSImageView : public QWidget {
    Q_OBJECT

public:
    explicit KSImageView(QWidget *parent = nullptr);

    // A null image: the view shows nothing.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // Where the image is drawn in a view of size; empty for a null image.
    static QRect imageRect(const QSize &imageSize, const QRect &bounds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QImage m_image;
};
