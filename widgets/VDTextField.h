#pragma once

// Text fields that show a grey text in place of their value: the placeholder (nilString) while
// they are empty, and on request a text for a value that does not apply (naString, "N/A").
// The value itself is never touched, so readers of text() never see either.

#include <QImage>
#include <QLineEdit>

#include <optional>

class VDTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit VDTextField(QWidget *parent = nullptr);

    const std::optional<QString> &nilString() const { return m_nilString; }
    void setNilString(const std::optional<QString> &text);
    const std::optional<QString> &naString() const { return m_naString; }
    void setNAString(const std::optional<QString> &text);
    bool showNAString() const { return m_showNAString; }
    void setShowNAString(bool show);

    // The grey text drawn in place of the value now, if any.
    std::optional<QString> substituteText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_nilString = QString();
    std::optional<QString> m_naString = QStringLiteral("N/A");
    bool m_showNAString = false;
};

// A text field that shows its whole text as tool tip while it is drawn shortened. It measures
// that itself at each draw unless told not to; an icon may stand left of the text. A read-only
// field draws a text that does not fit shortened with an ellipsis at its end (an editable one
// scrolls it, so that the cursor can reach every character).
class VDTruncatingTextField : public VDTextField {
    Q_OBJECT

public:
    explicit VDTruncatingTextField(QWidget *parent = nullptr);

    bool isTruncated() const { return m_isTruncated; }
    void setIsTruncated(bool truncated) { m_isTruncated = truncated; }
    // false: the flag stays as setIsTruncated left it.
    void setMeasuresTruncation(bool measures) { m_measuresTruncation = measures; }
    bool measuresTruncation() const { return m_measuresTruncation; }

    // The text as the field draws it now.
    QString displayedText() const;

    // An icon drawn left of the text, scaled to the field's height as list cells do.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textArea() const;
    void updateTextMargins();

    bool m_isTruncated = false;
    bool m_measuresTruncation = true;
    QImage m_image;
};
