#pragma once

// A column of a KSOutlineView: its identifier (what the data source is asked by), its header
// title, the kind of cell that draws it and how it is sized.

#include <QString>
#include <QVariant>
#include <Qt>

#include <functional>

struct KSTableColumn {
    enum class Cell {
        Text,           // plain text
        TruncatingText, // text shortened with an ellipsis, whole in its tool tip
        ImageAndText,   // icon beside the text
        CheckBox,       // a check box only
        Image,          // an image only, centred
    };

    QString identifier;
    QString title;
    Cell cell = Cell::Text;
    int width = 100;
    int minWidth = 16;
    // Resizable columns share the room left over when the view fits its columns to its width.
    bool resizable = true;
    // Check boxes: whether the mixed state shows as such (otherwise as on).
    bool allowsMixedState = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Turns a value into its text; empty: texts as they are, numbers in the C locale, dates in
    // the locale's short form.
    std::function<QString(const QVariant &)> formatter;
};
