#pragma once

#include "apiclient/result.h"
#include "vendordb/result.h"

namespace qv::apiclient {

// An answer of the registry on this computer in the form the service gives,
// so that rows, exports and history take it like any other.
Result fromLocal(const vendordb::Result& local);

}  // namespace qv::apiclient
