#pragma once

// One indirect object of a PDF file's cross-reference table, as the document scanner sees it:
// where the object starts, how many bytes to read for it, and whether it belongs to the
// Illustrator private data (and at which place of it). Made and read only inside one scan.

#include <cstdint>
#include <string>
#include <vector>

class KSPDFObjectInfo {
public:
    // Every number 0, not private data.
    static KSPDFObjectInfo pdfObjectInfo() { return {}; }

    // The first record with both numbers equal, or nullptr.
    static const KSPDFObjectInfo *objectFromArray(const std::vector<KSPDFObjectInfo> &records,
                                                  std::uint32_t objectNumber, std::uint32_t revisionNumber);

    // Read at the object's offset, not taken from the table.
    std::uint32_t objectNumber() const { return m_objectNumber; }
    void setObjectNumber(std::uint32_t number) { m_objectNumber = number; }
    std::uint32_t revisionNumber() const { return m_revisionNumber; }
    void setRevisionNumber(std::uint32_t number) { m_revisionNumber = number; }

    // For private-data objects the k of the "/AIPrivateDatak" key naming the object; 0 otherwise.
    std::uint32_t index() const { return m_index; }
    void setIndex(std::uint32_t index) { m_index = index; }

    std::uint64_t locationInFile() const { return m_locationInFile; }
    void setLocationInFile(std::uint64_t location) { m_locationInFile = location; }
    // The distance to the next entry's offset, at most kPDFObjectLengthCap.
    std::uint64_t lengthInFile() const { return m_lengthInFile; }
    void setLengthInFile(std::uint64_t length) { m_lengthInFile = length; }

    bool isPrivateData() const { return m_privateData; }
    void setPrivateData(bool privateData) { m_privateData = privateData; }

    // "<KSPDFObjectInfo: 0x…> - objNum: 1, rev: 0, idx: 0, locInFile: 15, lenInFile: 100 privData: NO"
    std::string description() const;

    bool operator==(const KSPDFObjectInfo &other) const = default;

private:
    std::uint32_t m_objectNumber = 0;
    std::uint32_t m_revisionNumber = 0;
    std::uint32_t m_index = 0;
    std::uint64_t m_locationInFile = 0;
    std::uint64_t m_lengthInFile = 0;
    bool m_privateData = false;
};
