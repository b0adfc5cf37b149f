#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

// Export files: CSV, JSON, an nftables set and a Zeek annotation file. All
// are UTF-8 without a byte-order mark, each line ending in one line feed.
namespace qv::exports {

struct ExportFormat {
    std::string_view Label;
    std::string_view Description;
    std::string_view Ext;  // also selects the writer
};

// In the order the export dialog shows them.
inline constexpr std::array<ExportFormat, 4> exportFormats = {{
    {"CSV", "Spreadsheet with displayed columns", "csv"},
    {"JSON", "Full structured result fields", "json"},
    {"nftables set", "MAC address set for firewall configuration", "nft"},
    {"Zeek annotation", "Tab-separated network analysis records", "zeek"},
}};

// One device in the nftables and Zeek files.
struct ExportRecord {
    std::string MAC;
    std::string Vendor;
    std::string Device;
    std::string IP;
    std::string Note;
};

// What the header lines of the nftables and Zeek files say.
struct ExportMeta {
    std::chrono::system_clock::time_point When;  // shown in local time
    long long Shown = 0;
    long long Total = 0;
    std::string Filter;  // the active filter's option text; empty for none
};

}  // namespace qv::exports
