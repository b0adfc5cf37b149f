/*
 * Copies a vendordb::Result field by field into the service's Result shape, so a local answer
 * looks like one from the service. Device, virtualization, special use, randomization and local
 * vendor derivation are always filled, while Registry and Vendor are set only when their optional
 * source or slug is present.
 */
#include "apiclient/local_answer.h"

namespace qv::apiclient {

Result fromLocal(const vendordb::Result& local) {
    Result r;
    r.Input = local.input;
    r.MAC = local.mac;
    r.Valid = local.valid;
    r.Registered = local.registered;
    r.OUI = local.oui;
    r.MatchedPrefix = local.matchedPrefix;
    r.Organization = local.organization;
    r.Country = local.country;
    r.BlockType = local.blockType;
    r.Explanation = local.explanation;
    // An absent source leaves Registry empty, just as a missing "registry" key does when an answer
    // is decoded.
    if (local.registrySource) r.Registry = apiclient::Registry{*local.registrySource};
    r.Device = {local.deviceCategory, local.deviceConfidence};
    r.Virtualization = {local.virtualized, local.virtualizationPlatform};
    r.SpecialUse = {local.specialUse, local.specialUseName, local.specialUseSource};
    r.Randomization = {local.randomization};
    if (local.vendorSlug) r.Vendor = apiclient::Vendor{*local.vendorSlug};
    r.LocalVendorDerivation = {local.localVendorDetected, local.localVendorOrganization, local.localVendorConfidence};
    r.Error = local.error;
    return r;
}

}  // namespace qv::apiclient
