#pragma once

#include <optional>
#include <string>

// One looked-up MAC address as the service describes it. An std::optional
// field is empty when its key was absent or null, which differs from "".
namespace qv::apiclient {

struct Registry {
    std::string Source;

    bool operator==(const Registry&) const = default;
};

struct Device {
    std::string Category;
    std::string Confidence;

    bool operator==(const Device&) const = default;
};

struct Virtualization {
    bool Detected = false;
    std::optional<std::string> Platform;

    bool operator==(const Virtualization&) const = default;
};

struct SpecialUse {
    bool Detected = false;
    std::optional<std::string> Name;
    std::optional<std::string> Source;

    bool operator==(const SpecialUse&) const = default;
};

struct Randomization {
    std::string Confidence;

    bool operator==(const Randomization&) const = default;
};

struct Vendor {
    std::string Slug;

    bool operator==(const Vendor&) const = default;
};

struct LocalVendorDerivation {
    bool Detected = false;
    std::optional<std::string> Organization;
    std::string Confidence;

    bool operator==(const LocalVendorDerivation&) const = default;
};

struct Result {
    std::string Input;
    std::string MAC;
    bool Valid = false;
    bool Registered = false;
    std::string OUI;
    std::optional<std::string> MatchedPrefix;
    std::optional<std::string> Organization;
    std::optional<std::string> Country;
    std::optional<std::string> BlockType;
    std::string Explanation;
    std::optional<apiclient::Registry> Registry;
    apiclient::Device Device;
    apiclient::Virtualization Virtualization;
    apiclient::SpecialUse SpecialUse;
    apiclient::Randomization Randomization;
    std::optional<apiclient::Vendor> Vendor;
    apiclient::LocalVendorDerivation LocalVendorDerivation;
    // A failure of this one item, reported inside a successful answer.
    std::optional<std::string> Error;

    bool operator==(const Result&) const = default;
};

}  // namespace qv::apiclient
