#pragma once

#include <chrono>
#include <span>
#include <string>

#include "base/context.h"
#include "base/ipv4.h"

namespace qv::discover {

// The host name of `address` by a reverse DNS (PTR) lookup through the
// system's name servers, without a trailing "."; empty on any failure, when
// `timeout` passes or as soon as `ctx` ends. Safe to call from many threads.
std::string lookupPTRName(const qv::Context& ctx, qv::Ipv4 address, std::chrono::milliseconds timeout);

// The PTR question's name: 10.77.0.1 asks for "1.0.77.10.in-addr.arpa".
std::string ptrQueryName(qv::Ipv4 address);

// The first PTR name for `address` in a DNS reply, one trailing "." removed;
// empty when the reply holds none.
std::string firstPTRName(std::span<const unsigned char> reply, qv::Ipv4 address);

}  // namespace qv::discover
