#pragma once

#include <string_view>

#include "vendordb/catalog.h"
#include "vendordb/registry.h"
#include "vendordb/result.h"

namespace qv::vendordb {

// Turns MAC texts into Results from the registries and the catalog, which it
// references and must outlive it. Const and thread-safe.
class Analyzer {
public:
    Analyzer(const Registry& registry, const Catalog& catalog) : registry_(registry), catalog_(catalog) {}

    // Every field of the Result for `input`; an input that is not a MAC
    // address gives valid false and an explanation, never an error.
    Result analyze(std::string_view input) const;

private:
    const Registry& registry_;
    const Catalog& catalog_;
};

// "Cisco Systems, Inc" -> "cisco-systems-inc".
std::string vendorSlug(std::string_view organization);

}  // namespace qv::vendordb
