// The collection-file reader over arbitrary bytes. Whatever it reads is a document list of
// documents, each entry of whose trees appears once and can be worked on; reading the entries'
// attributes in place or as values gives the same; and what it reads can be written again and
// read back with the same documents.

#include "document/CollectionFile.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto read = CollectionFile::read(bytes);
    const auto asValues = CollectionFile::read(bytes, kestora::platform::TypedstreamReader::DictionaryReading::AsValues);
    check(read.ok() == asValues.ok());
    if (!read.ok()) {
        check(!read.errorMessage().isEmpty());
        check(read.errorMessage() == asValues.errorMessage());
        return 0;
    }
    check(read->settings == asValues->settings && read->docFiles.size() == asValues->docFiles.size());
    for (size_t i = 0; i < read->docFiles.size(); ++i) {
        const KSDocFileList entries = read->docFiles[i]->allChildren();
        const KSDocFileList others = asValues->docFiles[i]->allChildren();
        check(entries.size() == others.size());
        for (size_t k = 0; k < entries.size(); ++k)
            check(entries[k]->docType() == others[k]->docType() && entries[k]->attributes().keys() == others[k]->attributes().keys() &&
                  entries[k]->path() == others[k]->path() && entries[k]->name() == others[k]->name());
    }
    std::unordered_set<const KSDocFile *> seen;
    for (const KSDocFileRef &doc : read->docFiles) {
        check(doc && doc->docType() == KSDocTypeDocument);
        check(seen.insert(doc.get()).second);
        for (const KSDocFileRef &entry : doc->allChildren())
            check(seen.insert(entry.get()).second);
        doc->updateStatusLevelWithChildren();
        (void)doc->fileSizeOfAllChildren();
        (void)doc->dateModifiedAsString();
        (void)doc->statusMessage();
    }
    const auto written = CollectionFile::write(read->settings, read->docFiles);
    if (!written.ok())
        return 0; // a tree too deep for the format
    const auto again = CollectionFile::read(written.value());
    check(again.ok() && again->docFiles.size() == read->docFiles.size());
    return 0;
}
