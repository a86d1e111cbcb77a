/*
 * Loads an entry's information and preview in the background and keeps the results for readers on
 * other threads. create() builds the record and starts the loads, startLoad() claims a status and
 * passes the work to the context's executor, and the _process methods choose a source by docType.
 * The store methods write the result under m_mutex, then set the status, then announce on the main
 * thread. The mutex is free again before the announcement, because observers read the record back
 * through the same lock.
 */
#include "inspection/KSDocFileInfo.h"

#include "model/KSDocFile.h"
#include "model/KSDocFileServices.h"
#include "platform/files/PosixFile.h"

KSFileStamp KSFileStamp::ofFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Followed through links: the record describes what the path leads to, so a replaced link
    // target is a change too. Asked on every request, so a plain status and nothing more.
    kestora::platform::posix::Status status;
    // A failure of any kind gives the default stamp. Two such stamps compare equal, so a record
    // made for an absent file stays current until a file appears there.
    if (kestora::platform::posix::status(path, true, &status) != 0)
        return {};
    KSFileStamp stamp;
    stamp.exists = true;
    stamp.size = quint64(status.st.st_size);
    stamp.modifiedSeconds = status.st.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = quint32(status.st.st_mtim.tv_nsec);
    // Size and time can agree when another file is renamed over the old one; the inode then tells
    // the two apart.
    stamp.inode = quint64(status.st.st_ino);
    return stamp;
}

namespace {

bool sameOptionalText(const QString &a, const QString &b)
{
    // An entry without a name or path has a null text; an empty one is just as absent.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return a == b;
}

} // namespace

KSDocFileInfoRef KSDocFileInfo::create(const KSDocFile &entry, std::shared_ptr<const KSDocFileInfoContext> context,
                                       bool processPreview, bool processData)
{
    // A shared_ptr must own the record before a load starts: startLoad() calls shared_from_this(),
    // which throws when there is no owner yet. That is why the loads are started here and not in
    // the constructor.
    auto record = std::make_shared<KSDocFileInfo>(Token{}, entry, std::move(context));
    if (processData)
        record->processData();
    if (processPreview)
        record->processPreview();
    return record;
}

// m_stamp is read from m_path, so m_path must stay declared before it in the class. The stamp is
// taken before a load can run, so a file that changes during a load no longer equals it, and the
// manager makes a new record on the next request.
KSDocFileInfo::KSDocFileInfo(Token, const KSDocFile &entry, std::shared_ptr<const KSDocFileInfoContext> context)
    : m_docType(entry.docType()),
      m_docSubType(entry.docSubType()),
      m_name(entry.name()),
      m_path(entry.path()),
      m_stamp(KSFileStamp::ofFile(m_path)),
      m_context(std::move(context))
{
}

std::optional<KSInfoDictionary> KSDocFileInfo::info() const
{
    const std::lock_guard lock(m_mutex);
    return m_info;
}

QImage KSDocFileInfo::preview() const
{
    const std::lock_guard lock(m_mutex);
    return m_preview;
}

qint64 KSDocFileInfo::previewPixelBytes() const
{
    const std::lock_guard lock(m_mutex);
    // The first factor is qint64, so the whole product is computed in 64 bits. A 615 x 615 preview
    // counts 1,512,900 bytes, a null one 0.
    return qint64{m_preview.width()} * m_preview.height() * 4;
}

QImage KSDocFileInfo::icon() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_icon) {
        KSImageProvider *provider = KSDocFileServices::imageProvider();
        // A null answer is kept as well, so the provider is asked at most once for a record.
        m_icon = (provider && m_stamp.exists) ? provider->iconForFile(m_path) : QImage();
    }
    return *m_icon;
}

bool KSDocFileInfo::matchesDocFile(const KSDocFile &entry) const
{
    return m_docType == entry.docType() && m_docSubType == entry.docSubType() && sameOptionalText(m_path, entry.path())
        && sameOptionalText(m_name, entry.name());
}

// Only a running load holds back a new one. After a finished or failed load this starts another,
// and the old info stays readable until the new result replaces it.
bool KSDocFileInfo::processData()
{
    startLoad(m_dataStatus, &KSDocFileInfo::_processData);
    return true;
}

bool KSDocFileInfo::processPreview()
{
    startLoad(m_previewStatus, &KSDocFileInfo::_processPreview);
    return true;
}

void KSDocFileInfo::startLoad(std::atomic<int32_t> &status, void (KSDocFileInfo::*load)())
{
    // A failed exchange writes the current status into expected, and the loop tests it again. If
    // two threads both read 0, one changes it to 2 and goes on; the other's exchange fails, it
    // sees 2 and returns, so one load runs.
    int32_t expected = status.load();
    do {
        if (expected == KSDocFileInfoStatusProcessing)
            return;
    } while (!status.compare_exchange_weak(expected, KSDocFileInfoStatusProcessing));
    // The task owns a reference, so the record outlives its load. The extra reference also makes
    // the manager's cache pass over it when trimming.
    m_context->execute([self = shared_from_this(), load] { ((*self).*load)(); });
}

void KSDocFileInfo::_processData()
{
    const KSDocFileInfoSources &sources = m_context->sources;
    if (m_docType == KSDocTypeFont && sources.fontInfo) {
        storeInfo(sources.fontInfo(m_name));
    } else if ((m_docType == KSDocTypeDocument || m_docType == KSDocTypeImage) && sources.fileInfo) {
        storeInfo(sources.fileInfo(m_path));
    } else {
        storeInfo(std::nullopt);
    }
}

void KSDocFileInfo::_processPreview()
{
    const KSDocFileInfoSources &sources = m_context->sources;
    // Fonts with a subkind of KSDocSubTypeFontFile or above get no sample and end as failed, like
    // kinds without a source.
    if (m_docType == KSDocTypeFont && m_docSubType < KSDocSubTypeFontFile && sources.fontSample) {
        storePreview(sources.fontSample(m_name), KSDocFileInfoStatusAvailable);
    } else if ((m_docType == KSDocTypeDocument || m_docType == KSDocTypeImage) && sources.filePreview) {
        // A file that gives no picture still ends as available, with no preview.
        storePreview(sources.filePreview(m_path), KSDocFileInfoStatusAvailable);
    } else {
        storePreview(QImage(), KSDocFileInfoStatusFailed);
    }
}

void KSDocFileInfo::storeInfo(std::optional<KSInfoDictionary> info)
{
    const bool available = info.has_value();
    {
        const std::lock_guard lock(m_mutex);
        m_info = std::move(info);
    }
    // The status follows the value, so a reader who sees Available finds the info already stored.
    // The announcement comes last and outside the lock: an executor that runs it at once would
    // otherwise deadlock in an observer calling info().
    m_dataStatus.store(available ? KSDocFileInfoStatusAvailable : KSDocFileInfoStatusFailed);
    announce(available ? KSDocFileInfoDataIsAvailable : KSDocFileInfoDataFailed);
}

void KSDocFileInfo::storePreview(QImage preview, int32_t status)
{
    {
        const std::lock_guard lock(m_mutex);
        m_preview = std::move(preview);
    }
    m_previewStatus.store(status);
    announce(status == KSDocFileInfoStatusAvailable ? KSDocFileInfoPreviewIsAvailable : KSDocFileInfoPreviewFailed);
}

void KSDocFileInfo::announce(const QString &name)
{
    // The hand-off holds the record, so an observer can read it even when the cache has let it
    // go meanwhile; the last reference then goes on the main thread.
    m_context->toMainThread([self = shared_from_this(), name] {
        if (self->m_context->announce)
            self->m_context->announce(*self, name);
    });
}

QString KSDocFileInfo::description() const
{
    // info() and preview() each lock briefly and return copies, so the text is built without the
    // mutex. A load ending meanwhile can make a status newer than the value printed beside it.
    const std::optional<KSInfoDictionary> loaded = info();
    const QImage image = preview();
    const QString infoText = loaded ? loaded->description() : QStringLiteral("(null)");
    const QString previewText = image.isNull() ? QStringLiteral("(null)")
                                               : QStringLiteral("QImage(%1 x %2)").arg(image.width()).arg(image.height());
    const auto orNull = [](const QString &text) { return text.isNull() ? QStringLiteral("(null)") : text; };
    // Joined piece by piece: a name or path holding "%1" must stay as it is.
    return QStringLiteral("docType: ") + QString::number(m_docType) + QStringLiteral(", docSubType: ")
        + QString::number(m_docSubType) + QStringLiteral(", name: ") + orNull(m_name) + QStringLiteral(", path: ")
        + orNull(m_path) + QStringLiteral(", infoStatus: ") + QString::number(dataStatus()) + QStringLiteral(", info: ")
        + infoText + QStringLiteral(", previewStatus: ") + QString::number(previewStatus())
        + QStringLiteral(", preview: ") + previewText;
}
