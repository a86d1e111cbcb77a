#pragma once

// The recently opened documents, newest first, kept in the user defaults under their own key.

#include <QString>
#include <QStringList>

namespace kestora::platform {

class Defaults;

class RecentDocuments {
public:
    static constexpr const char *kDefaultsKey = "Recent Documents";
    static constexpr int kDefaultLimit = 10;

    explicit RecentDocuments(Defaults &defaults, int limit = kDefaultLimit);

    // Stored paths, newest first.
    QStringList paths() const;
    // Those whose files are still there: what the Open Recent menu offers.
    QStringList existingPaths() const;
    // Moves path to the front (adding it when new) and drops the oldest beyond the limit.
    void add(const QString &path);
    void remove(const QString &path);
    void clear();

private:
    void store(const QStringList &paths);

    Defaults &m_defaults;
    int m_limit;
};

} // namespace kestora::platform
