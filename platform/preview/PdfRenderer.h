#pragma once

// The first page of a PDF (or of an Illustrator file saved with PDF compatibility) through
// poppler.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kestora::platform::PdfRenderer {

// The first page fitted into box, or at 72 pixels per inch for an empty box; null when the file
// is no readable PDF, is encrypted against opening, or has no page.
QImage renderFile(const QString &path, const QSize &box = {});
QImage renderData(const QByteArray &bytes, const QSize &box = {});

} // namespace kestora::platform::PdfRenderer
