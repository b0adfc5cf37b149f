/*
 * Enriches a row from the local vendor registry by converting its answer into a lookup result; a
 * miss changes nothing.
 */
#include "rows/local_answer.h"

#include "apiclient/local_answer.h"

namespace qv::rows {

bool enrichLocally(Row& row, const vendordb::LocalVendors& local) {
    const auto answer = local.answer(row.MAC);
    if (!answer) return false;
    applyLocalEnrichment(row, apiclient::fromLocal(*answer));
    return true;
}

}  // namespace qv::rows
