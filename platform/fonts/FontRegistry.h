#pragma once

// The installed-font registry: a PostScript name to the font files that carry exactly that name,
// each with its format and its name table. Backed by fontconfig (which fonts are installed, where)
// and FreeType (what a font file says about itself).
//
// Only exact PostScript names are answered. fontconfig would happily substitute a similar font
// for one that is not installed; a document that names a missing font must see it as missing,
// so no look-up here ever goes through fontconfig's matching.
//
// Every member is safe to call from any thread: fontconfig calls are serialised process-wide,
// FreeType is used through a library object per call.

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestora::platform {

// The font format as the system font registry classifies it; the numbers are the registry's own.
enum class FontFormat : int {
    Unrecognized = 0,
    OpenTypePostScript = 1, // sfnt with CFF outlines
    OpenTypeTrueType = 2,   // not told apart from TrueType by fontconfig; kept for completeness
    TrueType = 3,
    PostScript = 4, // Type 1 (and CID-keyed Type 1)
    Bitmap = 5,     // BDF, PCF, Windows FNT
};

// fontconfig's FC_FONTFORMAT text ("TrueType", "CFF", "Type 1", ...) as a FontFormat.
FontFormat fontFormatFromFontconfig(const QString &fcFontFormat);

// One installed face that carries a PostScript name.
struct FontFace {
    QString path;           // absolute path of the font file
    int faceIndex = 0;      // face within the file (collections)
    QString postScriptName; // exactly the name it was found by
    FontFormat format = FontFormat::Unrecognized;
    QString fontconfigFormat; // FC_FONTFORMAT as fontconfig reports it

    bool isOpenTypeOrTrueType() const;
    bool isType1() const { return format == FontFormat::PostScript; }
    friend bool operator==(const FontFace &, const FontFace &) = default;
};

// The name-table strings a font can carry, in the order font information is read.
enum class FontNameKey : int {
    Family,
    SubFamily,
    Style,
    FullName,
    Version,
    PostScriptName,
    Trademark,
    Copyright,
    Manufacturer,
    Designer,
    Description,
    VendorURL,
    DesignerURL,
    SampleText,
};
inline constexpr int kFontNameKeyCount = 14;

// Only the strings the font actually has; empty strings are left out.
using FontNameTable = QMap<FontNameKey, QString>;

// Reads the name table of the face at faceIndex of a font file: the sfnt 'name' table (preferring
// Windows Unicode English, then Mac Roman English, then any readable record) or, for Type 1 fonts,
// the font info dictionary. Empty when the file is not a font FreeType can open, or has no names;
// isFont, when given, tells the two apart.
FontNameTable readFontNameTable(const QString &path, int faceIndex = 0, bool *isFont = nullptr);

// The PostScript name of every face of a font file, in face order (each face of a collection;
// faces without a name left out). nullopt when FreeType finds no font in the file.
std::optional<QStringList> readPostScriptNames(const QString &path);

// The metrics file that sits beside a Type 1 outline file: same folder and stem, extension .afm,
// else .pfm (either case). Empty when there is none.
QString metricsFileBeside(const QString &fontFilePath);

class FontRegistry {
public:
    // The registry over the system's fontconfig configuration, made on first use.
    static std::shared_ptr<FontRegistry> system();

    // The registry the application's look-ups use: system() unless a test or the application
    // installed another. setShared(nullptr) goes back to the system registry.
    static std::shared_ptr<FontRegistry> shared();
    static void setShared(std::shared_ptr<FontRegistry> registry);

    // A registry over the fontconfig configuration file at configPath only (its <dir>s, its
    // <cachedir>s): nothing of the machine's own configuration is read. nullptr, with the reason
    // in error, when the file cannot be parsed or its fonts cannot be built.
    static std::unique_ptr<FontRegistry> fromConfigFile(const QString &configPath, QString *error = nullptr);

    ~FontRegistry();
    FontRegistry(const FontRegistry &) = delete;
    FontRegistry &operator=(const FontRegistry &) = delete;

    // Every installed face whose PostScript name is exactly postScriptName (case matters), sorted
    // by path then face index. Empty for a name that no installed face carries.
    std::vector<FontFace> facesForPostScriptName(const QString &postScriptName) const;

    // The face the system uses for postScriptName when several files carry it, chosen in this
    // order: an OpenType or TrueType file; a Type 1 file with a metrics file beside it; any other
    // Type 1 file; then the first in path order. None when the name is not installed.
    std::optional<FontFace> preferredFace(const QString &postScriptName) const;

    // The name table of a face (see readFontNameTable).
    FontNameTable nameTable(const FontFace &face) const { return readFontNameTable(face.path, face.faceIndex); }

    // The folders fontconfig scans for this configuration (the configured ones, whether or not
    // they exist yet, and the subfolders it found), for watching.
    QStringList fontDirectories() const;

    // Reads the configuration again and rebuilds the font set, so fonts added or removed since
    // are seen. Answers false (keeping the old font set) when the rebuild failed.
    bool rescan();

    // Grows by one on every successful rescan.
    std::uint64_t generation() const;

private:
    struct Config;
    FontRegistry(QString configPath, bool systemConfig);
    bool rebuildLocked(QString *error);

    std::vector<FontFace> listFacesLocked(const QString &postScriptName) const;

    // A scan asks for the same names over and over (three look-ups per found font); answers are
    // kept until the next rescan, and dropped wholesale past this many names.
    static constexpr qsizetype kMaxCachedNames = 4096;

    const QString m_configPath; // empty for the system configuration
    const bool m_systemConfig;
    mutable std::mutex m_mutex;
    std::unique_ptr<Config> m_config;
    std::uint64_t m_generation = 0;
    mutable QHash<QString, std::vector<FontFace>> m_facesByName;
};

// Chooses among faces that carry one name by the order preferredFace documents; the faces in path
// order. hasMetrics tells whether a Type 1 file has its metrics file beside it.
std::optional<FontFace> choosePreferredFace(const std::vector<FontFace> &faces,
                                            const std::function<bool(const QString &fontFilePath)> &hasMetrics);

} // namespace kestora::platform
