#pragma once

// The font catalogue tells its failures to the log only: no failure of it reaches the user.
// Its debug lines (one per suitcase entry) are off unless the category is enabled.

#include <QLoggingCategory>

namespace kestora::catalog {
Q_DECLARE_LOGGING_CATEGORY(catalogLog)
}
