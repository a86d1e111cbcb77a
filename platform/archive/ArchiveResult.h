#pragma once

// The answer of an archive operation: a value, or an error saying what was wrong and where.
// Archive code never throws; a damaged archive is an ordinary answer.

#include <QString>

#include <optional>
#include <utility>

namespace kestora::platform {

struct ArchiveError {
    QString message;
    // Byte offset in the archive where reading failed; -1 when it does not apply (writing).
    qint64 offset = -1;
};

template <typename T>
class ArchiveResult {
public:
    ArchiveResult(T value) : m_value(std::move(value)) {}
    ArchiveResult(ArchiveError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T &operator*() const & { return *m_value; }
    const T *operator->() const { return &*m_value; }

    // Only when !ok().
    const ArchiveError &error() const { return m_error; }
    QString errorMessage() const { return m_error.message; }

private:
    std::optional<T> m_value;
    ArchiveError m_error;
};

} // namespace kestora::platform
