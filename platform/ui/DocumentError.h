#pragma once

// What a document tells the framework when reading or writing failed.

#include <QString>

namespace kestora::platform {

struct DocumentError {
    // The alert's title; empty: the framework's own ("The document “%@” could not be opened." and
    // the like).
    QString title;
    // The alert's informative text: what went wrong, in words the user can act on.
    QString message;
    // The document has already told the user (its own alert), so the framework shows none.
    bool reported = false;
};

} // namespace kestora::platform
