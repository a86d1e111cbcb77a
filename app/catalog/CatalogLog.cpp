/*
 * Defines the catalogue's log category, with debug messages off by default.
 */
#include "app/catalog/CatalogLog.h"

namespace kestora::catalog {
Q_LOGGING_CATEGORY(catalogLog, "kestora.catalog", QtInfoMsg)
}
