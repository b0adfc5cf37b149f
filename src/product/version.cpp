#include "product/metadata.h"

namespace qv::product {

// QV_APP_VERSION is the CMake project version, defined for this file alone.
const char* const kAppVersion = QV_APP_VERSION;

}  // namespace qv::product
