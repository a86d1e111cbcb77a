#pragma once

// Random-access reading of a document's bytes. The scanner reads a file in stretches at explicit
// offsets (chunk passes, object headers, cross-reference tables) and never loads a large file
// whole. A read never throws: at or near the end of the file fewer bytes come back (which is
// normal), and a read error gives what was read before it, possibly nothing.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestora::inspection {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The number of bytes in the source when it was opened.
    virtual std::uint64_t size() const = 0;

    // Reads up to length bytes at offset into buffer; answers the number of bytes read (0 at or
    // beyond the end).
    virtual std::size_t readInto(std::uint64_t offset, char *buffer, std::size_t length) const = 0;

    // Up to length bytes at offset, as byte text (one char per byte).
    std::string readAt(std::uint64_t offset, std::size_t length) const;
};

// A file opened read-only, read with pread (no shared file position, so one source may be read
// from several threads).
class FileByteSource final : public ByteSource {
public:
    // Nullptr when the file cannot be opened for reading or is not a regular file (a named pipe,
    // a device or a socket is refused without being opened, so the call never blocks).
    static std::unique_ptr<FileByteSource> open(const QString &path);
    static std::unique_ptr<FileByteSource> open(const std::string &nativePath);

    ~FileByteSource() override;
    FileByteSource(const FileByteSource &) = delete;
    FileByteSource &operator=(const FileByteSource &) = delete;

    std::uint64_t size() const override;
    std::size_t readInto(std::uint64_t offset, char *buffer, std::size_t length) const override;

private:
    FileByteSource(int fd, std::uint64_t size);
    int m_fd;
    std::uint64_t m_size;
};

// Bytes held in memory; counts its reads so that tests can tell whether a source was read at all.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string bytes);

    std::uint64_t size() const override;
    std::size_t readInto(std::uint64_t offset, char *buffer, std::size_t length) const override;

    std::string_view bytes() const { return m_bytes; }
    // Number of readInto calls so far (readAt of a range inside the source goes through it).
    std::size_t readCount() const { return m_readCount; }

private:
    std::string m_bytes;
    mutable std::size_t m_readCount = 0;
};

} // namespace kestora::inspection
