#pragma once

// The application's identity, shared by the desktop application, the
// headless tools and the HTTP user agent.
namespace qv::product {

inline constexpr const char* kAppID = "com.quorvalan.scanner";
inline constexpr const char* kAppName = "Quorvalan Scanner";
inline constexpr const char* kAppVersion = "1.1.0";
inline constexpr int kBuildNumber = 0;

}  // namespace qv::product
