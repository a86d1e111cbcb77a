/*
 * Carries single values to and from an archive, either as a bare leaf (text, number, date or
 * element list) or as a whole ArchiveValue. An item's leaf kind tells which member holds its
 * content; kind Null means the whole value in m_value. The accessors read either form, and
 * toValue() turns a leaf into a value when one is needed. The encoder and decoder methods here
 * express dictionaries and single values through the calls for whole objects and value lists, and
 * the registry makes objects from class names.
 */
#include "platform/archive/ArchiveCoder.h"

namespace kestora::platform {

ArchiveItem ArchiveItem::string(QString text, ArchiveValue::Mutability m)
{
    ArchiveItem item;
    item.setString(std::move(text), m);
    return item;
}

ArchiveItem ArchiveItem::number(const ArchiveNumber &n)
{
    ArchiveItem item;
    item.setNumber(n);
    return item;
}

ArchiveItem ArchiveItem::date(double secondsSince2001)
{
    ArchiveItem item;
    item.setDate(secondsSince2001);
    return item;
}

// Drops the content of the old kind and then sets the new one, so the old m_leaf must be read
// before it is overwritten. The setters call this first and store their content afterwards.
void ArchiveItem::becomeLeaf(ArchiveValue::Kind kind, bool isMutable)
{
    // Only a value item holds a value, and only an array's elements item holds elements.
    if (m_leaf == ArchiveValue::Kind::Null)
        m_value = ArchiveValue();
    else if (m_leaf == ArchiveValue::Kind::Array)
        m_elements.clear();
    // Text is kept when the new kind is String too, as setString() replaces it right away.
    if (kind != ArchiveValue::Kind::String && !m_text.isNull())
        m_text = QString();
    m_leaf = kind;
    m_mutable = isMutable;
    // A leftover source would make toValue() return the former object instead of the new content.
    m_source = nullptr;
    m_objectNumber = 0;
}

void ArchiveItem::setString(QString text, ArchiveValue::Mutability m)
{
    becomeLeaf(ArchiveValue::Kind::String, m == ArchiveValue::Mutability::Mutable);
    m_text = std::move(text);
}

void ArchiveItem::setNumber(const ArchiveNumber &n)
{
    becomeLeaf(ArchiveValue::Kind::Number, false);
    m_number = n;
}

void ArchiveItem::setDate(double secondsSince2001)
{
    becomeLeaf(ArchiveValue::Kind::Date, false);
    m_seconds = secondsSince2001;
}

ArchiveItem ArchiveItem::arrayOfElements(ArchiveValueList elements, ArchiveValue::Mutability m)
{
    ArchiveItem item;
    item.m_leaf = ArchiveValue::Kind::Array;
    item.m_mutable = m == ArchiveValue::Mutability::Mutable;
    item.m_elements = std::move(elements);
    return item;
}

// The leaf kind keeps its default, so the accessors pass on to the stored value.
ArchiveItem ArchiveItem::value(ArchiveValue v)
{
    ArchiveItem item;
    item.m_value = std::move(v);
    return item;
}

// Leaves are not converted: a number or date leaf gives a null text here, and the other accessors
// likewise give their default for a foreign kind.
QString ArchiveItem::toString() const
{
    if (!isLeaf())
        return m_value.toString();
    return m_leaf == ArchiveValue::Kind::String ? m_text : QString();
}

ArchiveNumber ArchiveItem::toNumber() const
{
    if (!isLeaf())
        return m_value.toNumber();
    return m_leaf == ArchiveValue::Kind::Number ? m_number : ArchiveNumber();
}

double ArchiveItem::dateSeconds() const
{
    if (!isLeaf())
        return m_value.dateSeconds();
    return m_leaf == ArchiveValue::Kind::Date ? m_seconds : 0.0;
}

// The reference points into the item and must not outlive it or a change of its content.
const ArchiveValueList &ArchiveItem::elements() const
{
    return isLeaf() ? m_elements : m_value.elements();
}

ArchiveValue ArchiveItem::toValue() const
{
    if (!isLeaf())
        return m_value;
    // Arrays are rebuilt from their elements before the source is considered; other leaves with a
    // source take their object from it by number.
    if (m_leaf == ArchiveValue::Kind::Array)
        return ArchiveValue::array(m_elements, m_mutable ? ArchiveValue::Mutability::Mutable : ArchiveValue::Mutability::Immutable);
    if (m_source)
        return m_source->objectForLeaf(m_objectNumber);
    switch (m_leaf) {
    case ArchiveValue::Kind::String:
        return ArchiveValue::string(m_text, m_mutable ? ArchiveValue::Mutability::Mutable : ArchiveValue::Mutability::Immutable);
    case ArchiveValue::Kind::Number:
        return ArchiveValue::number(m_number);
    case ArchiveValue::Kind::Date:
        return ArchiveValue::date(m_seconds);
    default:
        return {};
    }
}

void ArchiveEncoder::encodeDictionary(std::span<const ArchiveItemEntry> entries, ArchiveValue::Mutability m)
{
    std::vector<ArchiveEntry> values;
    values.reserve(entries.size());
    for (const auto &[key, value] : entries)
        values.emplace_back(key.toValue(), value.toValue());
    encodeObject(ArchiveValue::dictionary(std::move(values), m));
}

// The decoded object is left in other in both cases, so on false the caller still has the value
// that was read in place of a dictionary.
bool ArchiveDecoder::decodeDictionaryEntries(const ArchiveEntryVisitor &visit, ArchiveValue &other)
{
    other = decodeObject();
    if (!other.isDictionary())
        return false;
    // The two items are temporaries of this call: a visitor has to copy what it wants to keep.
    for (const auto &[key, value] : other.entries())
        visit(ArchiveItem::value(key), ArchiveItem::value(value));
    return true;
}

void ArchiveEncoder::encodeValueOfObjCType(std::string_view type, const ArchiveValue &value)
{
    // The single value is passed as a span of length one over the caller's object, without a copy.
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
    // A type text that yields no value or several gives a default value, not the first of them.
    if (values.size() != 1)
        return {};
    return std::move(values.front());
}

void ArchiveClassRegistry::registerClass(const QString &className, Factory factory)
{
    // Registering a class name again replaces its earlier factory.
    m_factories.insert(className, std::move(factory));
}

std::shared_ptr<ArchiveCodable> ArchiveClassRegistry::make(const QString &className) const
{
    const Factory *made = factory(className);
    return made ? (*made)() : nullptr;
}

// An empty factory counts as not registered, so make() can call the result without a further test.
// The pointer leads into the table and should not be held across a registration.
const ArchiveClassRegistry::Factory *ArchiveClassRegistry::factory(const QString &className) const
{
    const auto it = m_factories.constFind(className);
    if (it == m_factories.constEnd() || !*it)
        return nullptr;
    return &*it;
}

} // namespace kestora::platform
