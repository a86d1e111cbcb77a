// Localized formats come from translation files, so the formatter must take any text: this
// feeds it arbitrary bytes as the format, with arguments of every kind it meets.

#include "platform/core/Localization.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static const QVariantList args{QStringLiteral("Poster %@ %d.ai"), 42, -1.5, true, QVariant(),
                                   QVariant::fromValue<quint64>(UINT64_MAX), QVariantList{1}, QStringLiteral("12")};
    (void)kestora::platform::formatString(format, args);
    (void)kestora::platform::formatString(format, {});
    return 0;
}
