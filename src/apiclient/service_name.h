#pragma once

#include <string>
#include <string_view>

// Which lookup service a base URL stands for, as texts and links name it.
namespace qv::apiclient {

// True for the built-in service: an empty base URL, or the built-in API
// address itself (any case, trailing "/" ignored).
bool isBuiltInService(std::string_view baseURL);

// The service as the user reads it in status lines and errors: the maker's
// website name for the built-in service, otherwise the host (with its port,
// when the address gives one) of `baseURL`; `baseURL` itself when it names
// no host.
std::string serviceName(std::string_view baseURL);

}  // namespace qv::apiclient
