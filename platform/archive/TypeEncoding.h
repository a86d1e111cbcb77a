#pragma once

// Parsed type encodings of value groups, shared by the typedstream reader and writer.
// Internal to the archive module.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace kestora::platform::typedstream {

struct TypeNode {
    char code = 0;                 // a scalar code, '[' for arrays, '{' for structs
    qint64 count = 0;              // arrays: the element count
    std::vector<TypeNode> members; // arrays: one element type; structs: the fields
    QByteArray name;               // structs: the name before '='

    bool isRawByte() const { return code == 'c' || code == 'C' || code == 'B'; }
    bool isInteger() const;
    bool isFloat() const { return code == 'f' || code == 'd'; }
    bool isByteArray() const { return code == '[' && (members.front().code == 'c' || members.front().code == 'C'); }
    // Whether the type stands for a value in a group's value list ('!' does not).
    bool hasValue() const { return code != '!'; }
    // The fewest bytes one value of this type takes in a stream.
    qint64 minimumSize() const;
};

// The types of a group's encoding, in order; an error text when the encoding is not one of the
// format's (unknown code, unbalanced brackets, a count out of range, nesting too deep).
struct ParsedTypes {
    std::vector<TypeNode> types;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
ParsedTypes parseTypes(std::string_view encoding);

// Whether a single-letter objCType names a number (c C s S i I l L q Q f d B).
bool isNumberType(char code);

// The signatures of the two byte orders.
inline constexpr std::string_view littleEndianSignature = "streamtyped";
inline constexpr std::string_view bigEndianSignature = "typedstream";

// Head bytes, as signed values.
inline constexpr int headInt16 = -127;
inline constexpr int headInt32 = -126;
inline constexpr int headFloat = -125;
inline constexpr int headNew = -124;
inline constexpr int headNil = -123;
inline constexpr int headEnd = -122;
// Small integers in one byte: from -110 up to 127; a reference to entry k is k - 110.
inline constexpr int smallIntMin = -110;
inline constexpr int referenceBase = -110;

} // namespace kestora::platform::typedstream
