#pragma once

// The application's identity, shared by the desktop application, the
// headless tools and the HTTP user agent.
namespace qv::product {

inline constexpr const char* kAppID = "com.quorvalan.scanner";
inline constexpr const char* kAppName = "Quorvalan Scanner";
extern const char* const kAppVersion;  // the CMake project version
inline constexpr int kBuildNumber = 0;

}  // namespace qv::product
