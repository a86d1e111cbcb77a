/*
 * Finds a record by a linear walk over a list and prints a record's fields as one line of text.
 */
#include "inspection/KSPDFObjectInfo.h"

#include <cinttypes>
#include <cstdio>

// The result points into records, so it is valid only until that vector changes or goes away.
const KSPDFObjectInfo *KSPDFObjectInfo::objectFromArray(const std::vector<KSPDFObjectInfo> &records,
                                                        std::uint32_t objectNumber, std::uint32_t revisionNumber)
{
    for (const KSPDFObjectInfo &record : records) {
        if (record.objectNumber() == objectNumber && record.revisionNumber() == revisionNumber)
            return &record;
    }
    return nullptr;
}

std::string KSPDFObjectInfo::description() const
{
    // Room enough for the largest values; snprintf would cut the text rather than overrun it.
    char text[256];
    std::snprintf(text, sizeof text,
                  "<KSPDFObjectInfo: %p> - objNum: %u, rev: %u, idx: %u, locInFile: %" PRIu64 ", lenInFile: %" PRIu64
                  " privData: %s",
                  static_cast<const void *>(this), m_objectNumber, m_revisionNumber, m_index, m_locationInFile,
                  m_lengthInFile, m_privateData ? "YES" : "NO");
    return text;
}
