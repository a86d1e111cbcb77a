/*
 * Finds the font files behind a PostScript name through fontconfig, and keeps the answers until
 * the fonts are rebuilt. A registry is made from the system configuration or from one file;
 * rebuildLocked() loads the fonts, and lookups go through the cache to listFacesLocked() and on to
 * choosePreferredFace(). Each registry guards its own state with m_mutex, while one process-wide
 * lock guards fontconfig. Where both are needed, m_mutex is taken first, and keeping that order is
 * what prevents a deadlock. Methods ending in Locked expect m_mutex to be held already.
 */
#include "platform/fonts/FontRegistry.h"

#include <QFile>
#include <QFileInfo>

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace kestora::platform {
namespace {

// fontconfig shares caches and its default configuration between all FcConfig objects, and its
// thread safety has varied between releases: every call goes through this one lock.
std::mutex &fontconfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Reads the first value of a property. The string belongs to the pattern, so it is copied before
// the pattern can be destroyed.
QString fcString(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// Destroying a configuration is a fontconfig call as well, so a ConfigPointer may only be reset or
// go out of scope while fontconfigMutex() is held.
struct ConfigDeleter {
    void operator()(FcConfig *config) const
    {
        if (config)
            FcConfigDestroy(config);
    }
};
using ConfigPointer = std::unique_ptr<FcConfig, ConfigDeleter>;

// The caller holds fontconfigMutex(), which also covers the destruction of a half-built
// configuration on the early returns. error may be null; on failure the result is null.
ConfigPointer loadConfig(const QString &configPath, bool systemConfig, QString *error)
{
    if (systemConfig) {
        // The system configuration with its fonts, as fontconfig's own initialisation makes it.
        ConfigPointer config(FcInitLoadConfigAndFonts());
        if (!config && error)
            *error = QStringLiteral("the system font configuration could not be loaded");
        return config;
    }
    // Checked first for a clear message, and to turn away a folder as well as a missing path.
    if (!QFileInfo(configPath).isFile()) {
        if (error)
            *error = QStringLiteral("no font configuration file at %1").arg(configPath);
        return {};
    }
    ConfigPointer config(FcConfigCreate());
    if (!config) {
        if (error)
            *error = QStringLiteral("out of memory creating a font configuration");
        return {};
    }
    const QByteArray path = QFile::encodeName(configPath);
    if (!FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8 *>(path.constData()), FcTrue)) {
        if (error)
            *error = QStringLiteral("the font configuration %1 could not be parsed").arg(configPath);
        return {};
    }
    if (!FcConfigBuildFonts(config.get())) {
        if (error)
            *error = QStringLiteral("the fonts of %1 could not be built").arg(configPath);
        return {};
    }
    return config;
}

// Paths are decoded as file names, not as UTF-8 like other strings, so that QFile::encodeName()
// can lead back to the same file.
QString fcPath(FcPattern *pattern)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &value) != FcResultMatch || !value)
        return {};
    return QFile::decodeName(reinterpret_cast<const char *>(value));
}

} // namespace

// The pointer inside stays null until a first rebuild succeeds, so code that uses it tests it
// first.
struct FontRegistry::Config {
    ConfigPointer config;
};

FontFormat fontFormatFromFontconfig(const QString &fcFontFormat)
{
    if (fcFontFormat == QLatin1String("CFF"))
        return FontFormat::OpenTypePostScript;
    if (fcFontFormat == QLatin1String("TrueType"))
        return FontFormat::TrueType;
    if (fcFontFormat == QLatin1String("Type 1") || fcFontFormat == QLatin1String("CID Type 1"))
        return FontFormat::PostScript;
    if (fcFontFormat == QLatin1String("BDF") || fcFontFormat == QLatin1String("PCF") ||
        fcFontFormat == QLatin1String("Windows FNT"))
        return FontFormat::Bitmap;
    return FontFormat::Unrecognized;
}

bool FontFace::isOpenTypeOrTrueType() const
{
    return format == FontFormat::OpenTypePostScript || format == FontFormat::OpenTypeTrueType ||
           format == FontFormat::TrueType;
}

// Each step scans the whole list before the next kind is considered. Given a bitmap face, a Type 1
// face without metrics and one with them, the third is chosen; without hasMetrics it is the
// second. hasMetrics runs only when no OpenType or TrueType face was found, which saves its file
// checks.
std::optional<FontFace> choosePreferredFace(const std::vector<FontFace> &faces,
                                            const std::function<bool(const QString &fontFilePath)> &hasMetrics)
{
    if (faces.empty())
        return std::nullopt;
    const auto first = [&](const auto &predicate) -> std::optional<FontFace> {
        const auto found = std::find_if(faces.begin(), faces.end(), predicate);
        if (found == faces.end())
            return std::nullopt;
        return *found;
    };
    if (auto face = first([](const FontFace &f) { return f.isOpenTypeOrTrueType(); }))
        return face;
    if (auto face = first([&](const FontFace &f) { return f.isType1() && hasMetrics && hasMetrics(f.path); }))
        return face;
    if (auto face = first([](const FontFace &f) { return f.isType1(); }))
        return face;
    return faces.front();
}

std::shared_ptr<FontRegistry> FontRegistry::system()
{
    // Initialised once, even when several threads arrive together; the others wait for the first
    // build to end.
    static const std::shared_ptr<FontRegistry> registry = [] {
        std::shared_ptr<FontRegistry> made(new FontRegistry(QString(), true));
        QString error;
        std::lock_guard lock(made->m_mutex);
        // A machine without a usable configuration still gets a registry; it knows no fonts.
        made->rebuildLocked(&error);
        return made;
    }();
    return registry;
}

namespace {
std::mutex &sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<FontRegistry> &sharedOverride()
{
    static std::shared_ptr<FontRegistry> registry;
    return registry;
}
} // namespace

// The override is copied under the lock, but system() is called after its release, so a slow first
// font scan doesn't block setShared().
std::shared_ptr<FontRegistry> FontRegistry::shared()
{
    {
        std::lock_guard lock(sharedMutex());
        if (sharedOverride())
            return sharedOverride();
    }
    return system();
}

void FontRegistry::setShared(std::shared_ptr<FontRegistry> registry)
{
    std::lock_guard lock(sharedMutex());
    // Null brings back the system registry. If this drops the last reference to the old one, its
    // destructor takes fontconfigMutex() while sharedMutex() is held, so never take these two the
    // other way round.
    sharedOverride() = std::move(registry);
}

std::unique_ptr<FontRegistry> FontRegistry::fromConfigFile(const QString &configPath, QString *error)
{
    std::unique_ptr<FontRegistry> registry(new FontRegistry(configPath, false));
    // Declared after the registry so that, on failure, the mutex is unlocked before the registry
    // holding it is destroyed.
    std::lock_guard lock(registry->m_mutex);
    if (!registry->rebuildLocked(error))
        return nullptr;
    return registry;
}

FontRegistry::FontRegistry(QString configPath, bool systemConfig)
    : m_configPath(std::move(configPath)), m_systemConfig(systemConfig), m_config(std::make_unique<Config>())
{
}

FontRegistry::~FontRegistry()
{
    std::lock_guard lock(fontconfigMutex());
    // Reset by hand because the members are destroyed only after this body ends, when the lock is
    // already gone.
    m_config->config.reset();
}

bool FontRegistry::rebuildLocked(QString *error)
{
    std::lock_guard fcLock(fontconfigMutex());
    // The new configuration is complete before anything is replaced, so a failed rebuild keeps the
    // old fonts, cache and generation.
    ConfigPointer fresh = loadConfig(m_configPath, m_systemConfig, error);
    if (!fresh)
        return false;
    // The old configuration is destroyed here, still under fcLock. The cached lists came from it,
    // so they must go too.
    m_config->config = std::move(fresh);
    m_facesByName.clear();
    ++m_generation;
    return true;
}

bool FontRegistry::rescan()
{
    std::lock_guard lock(m_mutex);
    // Holds m_mutex for the whole rebuild, so lookups on this registry wait until it ends.
    return rebuildLocked(nullptr);
}

std::uint64_t FontRegistry::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

std::vector<FontFace> FontRegistry::facesForPostScriptName(const QString &postScriptName) const
{
    if (postScriptName.isEmpty())
        return {};
    std::lock_guard lock(m_mutex);
    const auto cached = m_facesByName.constFind(postScriptName);
    if (cached != m_facesByName.constEnd())
        return *cached;
    // An empty answer is cached too, so an unknown name costs one fontconfig query until the next
    // rebuild or a full cache. A full cache is emptied whole, with no record kept of which names
    // are in use.
    std::vector<FontFace> faces = listFacesLocked(postScriptName);
    if (m_facesByName.size() >= kMaxCachedNames)
        m_facesByName.clear();
    m_facesByName.insert(postScriptName, faces);
    return faces;
}

std::vector<FontFace> FontRegistry::listFacesLocked(const QString &postScriptName) const
{
    std::vector<FontFace> faces;
    const QByteArray name = postScriptName.toUtf8();
    {
        if (!m_config->config)
            return faces;
        std::lock_guard fcLock(fontconfigMutex());
        FcPattern *pattern = FcPatternCreate();
        // The listed patterns carry only these properties; another one read in the loop must be
        // added here first.
        FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FONTFORMAT, nullptr);
        FcFontSet *set = nullptr;
        if (pattern && objects &&
            FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(name.constData())))
            set = FcFontList(m_config->config.get(), pattern, objects);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern *font = set->fonts[i];
                FontFace face;
                face.postScriptName = fcString(font, FC_POSTSCRIPT_NAME);
                // fontconfig compares names without regard to case; a font is only the one asked
                // for when its name is the very same.
                if (face.postScriptName != postScriptName)
                    continue;
                face.path = fcPath(font);
                if (face.path.isEmpty())
                    continue;
                int index = 0;
                // The mask keeps the face number alone: 0x00020001 gives face 1.
                if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch)
                    face.faceIndex = index & 0xFFFF; // the high bits number named instances
                face.fontconfigFormat = fcString(font, FC_FONTFORMAT);
                face.format = fontFormatFromFontconfig(face.fontconfigFormat);
                faces.push_back(std::move(face));
            }
            FcFontSetDestroy(set);
        }
        if (objects)
            FcObjectSetDestroy(objects);
        if (pattern)
            FcPatternDestroy(pattern);
    }
    // Sorting makes the choice repeatable, since choosePreferredFace() takes the first match, and
    // it puts equal entries side by side, as std::unique needs.
    std::sort(faces.begin(), faces.end(), [](const FontFace &a, const FontFace &b) {
        if (a.path != b.path)
            return a.path < b.path;
        return a.faceIndex < b.faceIndex;
    });
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

std::optional<FontFace> FontRegistry::preferredFace(const QString &postScriptName) const
{
    // The list is a copy and m_mutex is free again by now, so looking for metrics files on disk
    // holds up no other lookup.
    return choosePreferredFace(facesForPostScriptName(postScriptName),
                               [](const QString &path) { return !metricsFileBeside(path).isEmpty(); });
}

QStringList FontRegistry::fontDirectories() const
{
    QStringList directories;
    std::lock_guard lock(m_mutex);
    if (!m_config->config)
        return directories;
    std::lock_guard fcLock(fontconfigMutex());
    // The configured folders come first: fontconfig lists only the folders it could scan among
    // its font folders, and a configured one that does not exist yet must still be watched for.
    for (FcStrList *list : {FcConfigGetConfigDirs(m_config->config.get()), FcConfigGetFontDirs(m_config->config.get())}) {
        if (!list)
            continue;
        // The strings belong to the list, so they are copied before FcStrListDone() frees it.
        while (FcChar8 *dir = FcStrListNext(list))
            directories.append(QFile::decodeName(reinterpret_cast<const char *>(dir)));
        FcStrListDone(list);
    }
    // Keeps the first of each pair of duplicates, so a folder in both lists stays in its
    // configured place.
    directories.removeDuplicates();
    return directories;
}

} // namespace kestora::platform
