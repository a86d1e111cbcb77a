#pragma once

// What the collection window's info table and entry drawer show for the current entry: the
// table's rows (an icon row, a path header with its action, a header and a value row for each
// information key), their heights, the view template each row is made from, the drawer's field
// values and button states, and whether the two spinners turn.
//
// Everything here is a function of the entry, of what its background loads have delivered so
// far and of the current moment; nothing is kept between calls. Main thread only (entries belong
// to it). Headless: the heights need a font, nothing needs a view.

#include "model/KSDocFile.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace InfoTableRows {

// The information of an entry in the order its loader filled it.
using InfoEntries = QList<QPair<QString, QVariant>>;

// How far one background load of the entry's record has got.
enum class LoadState {
    Loading,  // not announced yet
    Finished, // announced with its result (which may be empty)
    Failed,   // announced as failed
};

// What the entry's record holds now; info and preview may still be empty while loading.
struct RecordSnapshot {
    LoadState dataState = LoadState::Loading;
    InfoEntries info;
    LoadState previewState = LoadState::Loading;
    QImage preview;
};

// One row of the table.
struct Row {
    QString rowType; // "iconRow", "header" or "row"
    QString text;
    QString infoKey;
    QImage icon;
    QImage statusIcon;
    QString statusMessage;
    int32_t numberOfChildren = 0;
    // The path header's action, on the document.
    bool headerActionTarget = false;
    QString headerActionSelector;
    QString headerActionIconName;
    QString headerActionIconTooltip;

    bool isHeader() const { return rowType == QLatin1String("header"); }
    bool isIconRow() const { return rowType == QLatin1String("iconRow"); }
};

enum class Spinner { Keep, Start, Stop };

struct TableContent {
    std::vector<Row> rows;
    Spinner infoSpinner = Spinner::Keep;
};

// Where the table's date texts are seen from.
struct DateContext {
    QDateTime now;
    QLocale locale;
    QTimeZone zone;
    static DateContext current();
};

// The display title of an information key for an entry of kind docType; null for an empty key.
using TitleFunction = std::function<QString(const QString &key, int64_t docType)>;

// The rows for entry (none: no rows). record is asked for only when entry is not a group, which
// is when the entry's loads are started, so a group never starts any. The information spinner
// turns exactly while the entry (not a group) waits for its information.
TableContent buildRows(const KSDocFile *entry, const std::function<RecordSnapshot()> &record,
                       const TitleFunction &title, const DateContext &dates);

// The text of an information value: a string as it is, a date in the medium styles with the
// relative day words, a number in its plain form ("300", "841.89").
QString valueText(const QVariant &value, const DateContext &dates);

// The view template of a row: "HeaderActionCell", "HeaderCell", "InfoIconCell" or "RowCell".
QString viewIdentifier(const Row &row);

// The small font the value rows are laid out in.
QFont valueFont();
// The used size of text laid out at width (wrapping at word boundaries, or anywhere inside a
// word longer than a line); zero for an empty text or a width of no room.
QSizeF sizeForWidth(double width, const QString &text, const QFont &font);
// A row's height in a table tableWidth wide (none: no table; the text then gets no width).
double rowHeight(const Row &row, std::optional<double> tableWidth, const QFont &font);
inline constexpr double IconRowHeight = 40;
inline constexpr double HeaderRowHeight = 18;
// The value text's inset on each side.
inline constexpr double ValueInset = 3;

// The preview the drawer shows and whether its spinner turns.
struct PreviewContent {
    QImage image;
    // The picture of a preview that ended without an image, shown instead of it.
    bool showsNoPreview = false;
    Spinner spinner = Spinner::Stop;
};
PreviewContent previewContent(const KSDocFile *entry, const std::function<RecordSnapshot()> &record);

// The drawer's controls for entry (none: an empty drawer).
struct DrawerContent {
    QImage icon;
    QString title;
    QString type;
    QString path;
    bool revealEnabled = false;
    bool openEnabled = false;
    bool scanEnabled = false;
    bool locateEnabled = false;
    QString statusImageName; // empty: no image
    QString statusText;
};
// allows answers for a button's action ("revealInFinder:", "openInEditor:",
// "scanSelectedDocuments:", "locateSelectedMissingImages:") as the window's rules do.
DrawerContent drawerContent(const KSDocFile *entry, const std::function<bool(const QString &action)> &allows);

// The button actions of the drawer.
inline const QString RevealAction = QStringLiteral("revealInFinder:");
inline const QString OpenAction = QStringLiteral("openInEditor:");
inline const QString ScanAction = QStringLiteral("scanSelectedDocuments:");
inline const QString LocateAction = QStringLiteral("locateSelectedMissingImages:");

} // namespace InfoTableRows
