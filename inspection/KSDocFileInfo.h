#pragma once

// The record of one entry's information and preview. It copies the entry's identity (kind,
// subkind, name, path) and the state of its file, loads an info dictionary and a preview image
// in the background (each once), and announces the end of each load on the main thread with one
// of four notifications on its manager's centre (the default centre), object = the record, no
// user info.
//
// Records are shared-owned (KSDocFileInfoRef): the manager's cache, each running load and
// whoever shows the entry keep theirs alive. info(), preview() and the statuses may be read on
// any thread at any moment; a load stores its result before it announces it, so an observer
// reading the record inside the notification sees the result.

#include "inspection/KSInfoDictionary.h"
#include "platform/core/NotificationCenter.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class KSDocFile;
class KSDocFileInfo;
using KSDocFileInfoRef = std::shared_ptr<KSDocFileInfo>;

// The states of a load, the same for the info and the preview.
enum KSDocFileInfoStatus : int32_t {
    KSDocFileInfoStatusNone = 0,       // not started
    KSDocFileInfoStatusProcessing = 2, // running
    KSDocFileInfoStatusAvailable = 3,  // ended with a result (a file's preview may still be null)
    KSDocFileInfoStatusFailed = -1,    // ended without one
};

inline const QString KSDocFileInfoDataIsAvailable = QStringLiteral("KSDocFileInfoDataIsAvailable");
inline const QString KSDocFileInfoDataFailed = QStringLiteral("KSDocFileInfoDataFailed");
inline const QString KSDocFileInfoPreviewIsAvailable = QStringLiteral("KSDocFileInfoPreviewIsAvailable");
inline const QString KSDocFileInfoPreviewFailed = QStringLiteral("KSDocFileInfoPreviewFailed");
inline const QString KSDocFileInfoIconKey = QStringLiteral("KSDocFileInfoIconKey");

// What the loads read. Each function runs on a worker thread and must be safe there.
struct KSDocFileInfoSources {
    // A font's information by its PostScript name (fonts).
    std::function<std::optional<KSInfoDictionary>(const QString &fontName)> fontInfo;
    // A document's or image's information by its path.
    std::function<std::optional<KSInfoDictionary>(const QString &path)> fileInfo;
    // The sample of the named font, or the "No Preview Found" picture when it cannot be had.
    std::function<QImage(const QString &fontName)> fontSample;
    // The preview of a document or image file; null when none can be made.
    std::function<QImage(const QString &path)> filePreview;
};

// Where the loads run and how their announcements reach the main thread.
struct KSDocFileInfoContext {
    KSDocFileInfoSources sources;
    // Runs a load (a bounded pool in the application; synchronous in tests).
    std::function<void(std::function<void()>)> execute;
    // Hands an announcement to the main thread without waiting.
    std::function<void(std::function<void()>)> toMainThread;
    // Posts the notification called name with record as object; called on the main thread.
    std::function<void(const KSDocFileInfo &record, const QString &name)> announce;
};

// The state of a file that tells whether a record made from it is still current.
struct KSFileStamp {
    bool exists = false;
    quint64 size = 0;
    qint64 modifiedSeconds = 0;
    quint32 modifiedNanoseconds = 0;
    quint64 inode = 0;

    // The state of the file at path (symbolic links followed); a null or empty path, or nothing
    // there, gives a stamp that does not exist.
    static KSFileStamp ofFile(const QString &path);
    friend bool operator==(const KSFileStamp &, const KSFileStamp &) = default;
};

class KSDocFileInfo : public std::enable_shared_from_this<KSDocFileInfo> {
    struct Token {};

public:
    // A record of entry's identity. Starts the info load and then the preview load when asked
    // (the manager asks for both).
    static KSDocFileInfoRef create(const KSDocFile &entry, std::shared_ptr<const KSDocFileInfoContext> context,
                                   bool processPreview = true, bool processData = true);
    KSDocFileInfo(Token, const KSDocFile &entry, std::shared_ptr<const KSDocFileInfoContext> context);
    KSDocFileInfo(const KSDocFileInfo &) = delete;
    KSDocFileInfo &operator=(const KSDocFileInfo &) = delete;

    int32_t dataStatus() const { return m_dataStatus.load(); }
    int32_t previewStatus() const { return m_previewStatus.load(); }
    int64_t docType() const { return m_docType; }
    int64_t docSubType() const { return m_docSubType; }
    // Null when the entry had none.
    const QString &name() const { return m_name; }
    const QString &path() const { return m_path; }
    // The file's state when the record was made.
    const KSFileStamp &fileStamp() const { return m_stamp; }

    // The loaded information: nullopt until it is loaded, and when the load failed.
    std::optional<KSInfoDictionary> info() const;
    // The loaded preview: null until it is loaded, and when there is none.
    QImage preview() const;
    // The bytes of the preview's pixels as the cache counts them (width x height x 4).
    qint64 previewPixelBytes() const;
    // The desktop's icon of the file when the record has a path and the file exists; null
    // otherwise. Made on first asking (main thread).
    QImage icon() const;

    // Same kind, subkind, path (or both without one) and name (or both without one).
    bool matchesDocFile(const KSDocFile &entry) const;

    // Start the load unless it is running; both answer true.
    bool processData();
    bool processPreview();

    // "docType: %li, docSubType: %li, name: %@, path: %@, infoStatus: %i, info: %@,
    // previewStatus: %i, preview: %@"
    QString description() const;

private:
    // Marks the load running and hands it to the executor, unless it is running already.
    void startLoad(std::atomic<int32_t> &status, void (KSDocFileInfo::*load)());
    void _processData();
    void _processPreview();
    void storeInfo(std::optional<KSInfoDictionary> info);
    void storePreview(QImage preview, int32_t status);
    void announce(const QString &name);

    const int64_t m_docType;
    const int64_t m_docSubType;
    const QString m_name;
    const QString m_path;
    const KSFileStamp m_stamp;
    const std::shared_ptr<const KSDocFileInfoContext> m_context;

    std::atomic<int32_t> m_dataStatus{KSDocFileInfoStatusNone};
    std::atomic<int32_t> m_previewStatus{KSDocFileInfoStatusNone};
    mutable std::mutex m_mutex; // guards the three below
    std::optional<KSInfoDictionary> m_info;
    QImage m_preview;
    mutable std::optional<QImage> m_icon;
};
