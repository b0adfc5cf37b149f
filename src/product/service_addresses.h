#pragma once

#include <string_view>

// The maker's own service: the one place that names its addresses.
namespace qv::product {

// The lookup API; request paths are appended to it.
inline constexpr std::string_view kAPIBaseURL = "https://api.quorvalan.com";
// The website, without a trailing "/"; its pages ("/docs", "/signup",
// "/lookup/", "/scan", "/downloads") are appended to it.
inline constexpr std::string_view kWebsiteURL = "https://quorvalan.com";
// The service's domain name as the user sees it.
inline constexpr std::string_view kWebsiteName = "quorvalan.com";
inline constexpr std::string_view kDownloadsURL = "https://quorvalan.com/downloads";
// How the service's API keys begin (the sign-in field's placeholder).
inline constexpr std::string_view kAPIKeyPrefix = "qv_live_";

}  // namespace qv::product
