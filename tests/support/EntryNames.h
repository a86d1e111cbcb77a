#pragma once

// The names of a list of entries in its order: what entry tests compare a list with.

#include "model/KSDocFile.h"

#include <QStringList>

namespace kestora::test {

inline QStringList namesOf(const KSDocFileList &entries)
{
    QStringList names;
    for (const KSDocFileRef &entry : entries)
        names << entry->name();
    return names;
}

} // namespace kestora::test
