#pragma once

// Ghostscript as the PostScript interpreter for EPS and legacy Illustrator previews. It runs as
// a separate process, sandboxed by -dSAFER, with a time limit and a cap on what it may write, so
// a hostile or endless PostScript program costs at most the limit and never hangs the caller.

#include <QImage>
#include <QString>

namespace kestora::platform {

struct GhostscriptOptions {
    QString program = QStringLiteral("gs");
    int timeoutMs = 30000;
    qint64 outputLimit = qint64{256} * 1024 * 1024;
};

class Ghostscript {
public:
    explicit Ghostscript(GhostscriptOptions options = {}) : m_options(std::move(options)) {}

    // The first page of the PostScript file at path, cropped to its bounding box, at dpi; a null
    // image when the program is missing, fails, exceeds its limits or gives no picture.
    QImage renderFirstPage(const QString &path, double dpi) const;

    // The argument list for that run (exposed so that tests can see nothing unsafe reaches it):
    // the path is made absolute, so it can never be read as an option.
    static QStringList arguments(const QString &path, double dpi);

    const GhostscriptOptions &options() const { return m_options; }

private:
    GhostscriptOptions m_options;
};

} // namespace kestora::platform
