/*
 * Turns the type encoding of a value group into a tree of TypeNodes by recursive descent. parseAll
 * takes the top-level types one after another, and parseOne calls itself for an array's element
 * and a struct's fields. Both share one read position, which only moves forward, and one error
 * text, which ends the parse once set. The reader then walks the tree to read values and uses
 * minimumSize to refuse array counts that the remaining bytes cannot hold.
 */
#include "platform/archive/TypeEncoding.h"

#include <limits>

namespace kestora::platform::typedstream {

namespace {

// Bounds the recursion of parseOne, and so of every walk over its tree: 32 arrays around a scalar
// pass, a 33rd fails.
constexpr int maxTypeDepth = 32;
constexpr qint64 maxArrayCount = std::numeric_limits<qint32>::max();

// Accepts '!' too, although it yields no value; parseOne refuses it only as an array's element.
bool isScalarCode(char c)
{
    switch (c) {
    case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'l': case 'L':
    case 'q': case 'Q': case 'f': case 'd': case 'B':
    case '*': case '+': case ':': case '%': case '#': case '@': case '!':
        return true;
    default:
        return false;
    }
}

class TypeParser {
public:
    explicit TypeParser(std::string_view text) : m_text(text) {}

    ParsedTypes parseAll()
    {
        ParsedTypes result;
        if (m_text.empty()) {
            result.error = QStringLiteral("empty type encoding");
            return result;
        }
        while (m_pos < m_text.size() && m_error.isEmpty()) {
            TypeNode node;
            if (parseOne(node, 0))
                result.types.push_back(std::move(node));
        }
        result.error = m_error;
        // A failed parse gives no types at all, even when earlier ones were good.
        if (!result.ok())
            result.types.clear();
        return result;
    }

private:
    bool fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    bool parseOne(TypeNode &node, int depth)
    {
        if (depth > maxTypeDepth)
            return fail(QStringLiteral("type encoding nested too deeply"));
        if (m_pos >= m_text.size())
            return fail(QStringLiteral("type encoding ends early"));
        const char c = m_text[m_pos++];
        if (isScalarCode(c)) {
            node.code = c;
            return true;
        }
        if (c == '[') {
            node.code = '[';
            qint64 count = 0;
            size_t digits = 0;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
                count = count * 10 + (m_text[m_pos] - '0');
                // Checked at each digit, so count stays below 2^31 before the next multiplication
                // and cannot overflow 64 bits. A count of 0 is accepted.
                if (count > maxArrayCount)
                    return fail(QStringLiteral("array count out of range in type encoding"));
                ++m_pos;
                ++digits;
            }
            if (digits == 0)
                return fail(QStringLiteral("array without a count in type encoding"));
            node.count = count;
            TypeNode element;
            if (!parseOne(element, depth + 1))
                return false;
            if (element.code == '!')
                return fail(QStringLiteral("array of '!' in type encoding"));
            // The only member an array gets, which minimumSize and isByteArray rely on; "[4ic]"
            // fails just below because 'c' stands where ']' must.
            node.members.push_back(std::move(element));
            if (m_pos >= m_text.size() || m_text[m_pos] != ']')
                return fail(QStringLiteral("unterminated array in type encoding"));
            ++m_pos;
            return true;
        }
        if (c == '{') {
            node.code = '{';
            const size_t nameStart = m_pos;
            // The name may end at '}' as well: "{X}" is a struct without fields.
            while (m_pos < m_text.size() && m_text[m_pos] != '=' && m_text[m_pos] != '}')
                ++m_pos;
            if (m_pos >= m_text.size())
                return fail(QStringLiteral("unterminated struct in type encoding"));
            node.name = QByteArray(m_text.data() + nameStart, qsizetype(m_pos - nameStart));
            if (m_text[m_pos] == '=')
                ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '}') {
                TypeNode field;
                if (!parseOne(field, depth + 1))
                    return false;
                node.members.push_back(std::move(field));
            }
            if (m_pos >= m_text.size())
                return fail(QStringLiteral("unterminated struct in type encoding"));
            ++m_pos;
            return true;
        }
        return fail(QStringLiteral("unknown type code '%1' in type encoding").arg(QChar::fromLatin1(c)));
    }

    std::string_view m_text;
    size_t m_pos = 0;
    QString m_error;
};

} // namespace

// c, C and B are left out: the reader takes them as one raw byte, without a head byte.
bool TypeNode::isInteger() const
{
    switch (code) {
    case 's': case 'S': case 'i': case 'I': case 'l': case 'L': case 'q': case 'Q':
        return true;
    default:
        return false;
    }
}

// A lower bound: a scalar counts as 1 because small integers, references and nil fit in one byte.
// "[3{a=i!d}]" gives 3 * (1 + 0 + 1) = 6.
qint64 TypeNode::minimumSize() const
{
    switch (code) {
    case '!':
        return 0;
    case '[': {
        const qint64 element = members.front().minimumSize();
        // Saturate well below overflow; callers compare against a buffer size.
        if (element != 0 && count > (qint64(1) << 40) / element)
            return qint64(1) << 40;
        return count * element;
    }
    case '{': {
        qint64 sum = 0;
        for (const auto &m : members) {
            // Both terms are at most 2^40 here, so the sum cannot overflow before the check.
            sum += m.minimumSize();
            if (sum > (qint64(1) << 40))
                return qint64(1) << 40;
        }
        return sum;
    }
    default:
        return 1;
    }
}

ParsedTypes parseTypes(std::string_view encoding)
{
    return TypeParser(encoding).parseAll();
}

bool isNumberType(char code)
{
    switch (code) {
    case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'l': case 'L':
    case 'q': case 'Q': case 'f': case 'd': case 'B':
        return true;
    default:
        return false;
    }
}

} // namespace kestora::platform::typedstream
