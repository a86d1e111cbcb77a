#include "platform/archive/ArchiveCoder.h"

namespace kestora::platform {

void ArchiveEncoder::encodeValueOfObjCType(std::string_view type, const ArchiveValue &value)
{
    encodeValuesOfObjCTypes(type, std::span<const ArchiveValue>(&value, 1));
}

void ArchiveEncoder::encodeNumber(std::string_view type, const ArchiveNumber &number)
{
    encodeValueOfObjCType(type, ArchiveValue::number(number));
}

ArchiveNumber ArchiveDecoder::decodeNumber(std::string_view type)
{
    return decodeValueOfObjCType(type).toNumber();
}

ArchiveValue ArchiveDecoder::decodeValueOfObjCType(std::string_view type)
{
    std::vector<ArchiveValue> values = decodeValuesOfObjCTypes(type);
    if (values.size() != 1)
        return {};
    return std::move(values.front());
}

void ArchiveClassRegistry::registerClass(const QString &className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
}

std::shared_ptr<ArchiveCodable> ArchiveClassRegistry::make(const QString &className) const
{
    const auto it = m_factories.constFind(className);
    if (it == m_factories.constEnd() || !*it)
        return nullptr;
    return (*it)();
}

} // namespace kestora::platform
