#pragma once

#include "rows/row.h"
#include "vendordb/installed.h"

namespace qv::rows {

// Enriches `row` from the registry on this computer when that knows its MAC;
// true when it did. A MAC the registry cannot name stays unenriched, so the
// service (or "sign in for vendor info") still speaks for it.
bool enrichLocally(Row& row, const vendordb::LocalVendors& local);

}  // namespace qv::rows
