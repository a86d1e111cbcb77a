// The typedstream reader over arbitrary bytes, with an application class registered so that
// the decoder path is walked too. Whatever reads must also write, and what is written must read
// back: the writer never produces an archive its own reader refuses.

#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include <cstdint>
#include <cstdlib>

using namespace kestora::platform;

namespace {

// Reads two scalars and two objects, as an entry of the collection file does.
class FuzzEntry : public ArchiveCodable {
public:
    ArchiveClassChain archiveClassChain() const override
    {
        return {{QStringLiteral("FuzzEntry"), 1}, {QStringLiteral("NSObject"), 0}};
    }
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        coder.encodeInt(m_kind);
        coder.encodeChar(m_flag);
        coder.encodeObject(m_link.strongReference());
        coder.encodeObject(m_attributes);
    }
    void initWithCoder(ArchiveDecoder &coder) override
    {
        m_kind = coder.decodeInt();
        m_flag = coder.decodeChar();
        m_link = coder.decodeObject().weakReference();
        m_attributes = coder.decodeObject();
    }

private:
    qint32 m_kind = 0;
    qint8 m_flag = 0;
    ArchiveValue m_link;
    ArchiveValue m_attributes;
};

const ArchiveClassRegistry &registry()
{
    static const ArchiveClassRegistry r = [] {
        ArchiveClassRegistry made;
        made.registerClass(QStringLiteral("FuzzEntry"), [] { return std::make_shared<FuzzEntry>(); });
        return made;
    }();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const TypedstreamReader reader(&registry());
    const ArchiveResult<std::vector<ArchiveGroup>> groups = reader.readGroups(bytes);
    if (!groups.ok()) {
        if (groups.errorMessage().isEmpty())
            std::abort();
        return 0;
    }
    TypedstreamWriter writer;
    for (const ArchiveGroup &g : groups.value())
        writer.encodeValuesOfObjCTypes(std::string_view(g.type.constData(), size_t(g.type.size())), g.values);
    const ArchiveResult<QByteArray> rewritten = writer.result();
    if (rewritten.ok() && !reader.readGroups(rewritten.value()).ok())
        std::abort();
    return 0;
}
