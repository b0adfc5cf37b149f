// The per-refresh costs of the results table: the icon kind of a row and the
// visible rows of a 10,000-row scan under search and filter.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "devicekind/classify.h"
#include "rows/filter.h"

namespace {

using qv::rows::Row;
using qv::rows::RowList;

// A mixed scan: a fifth enriched-and-registered, some randomised, some still
// pending, host names and hints of the kinds a home network shows.
RowList makeRows(int n) {
    // Entries 4 and 9 are empty, so indexing by i % 10 leaves two rows in ten without a host name.
    static const char* names[] = {"Johns-iPad", "living-room-tv", "galaxy-s23", "nas", "", "DESKTOP-4F2K9Q", "pixel7",
                                  "printer", "", "esp32-a1b2c3"};
    static const char* hints[] = {"_airplay._tcp", "", "Linux/5.10 UPnP/1.0", "_smb._tcp", "TTL 64", "", "This device"};
    static const char* labels[] = {"", "smartphone (high)", "computer (low)", "tablet (medium)", "smart tv (high)"};
    RowList rows;
    for (int i = 0; i < n; ++i) {
        auto row = std::make_unique<Row>();
        row->IP = fmt::format("10.{}.{}.{}", i >> 16 & 255, i >> 8 & 255, i & 255);
        row->MAC = fmt::format("aa:bb:cc:{:02x}:{:02x}:{:02x}", i >> 16 & 255, i >> 8 & 255, i & 255);
        row->Hostname = names[i % 10];
        row->LocalHint = hints[i % 7];
        row->Enriched = i % 4 != 0;
        row->VendorKnown = i % 5 == 0;
        row->Randomized = i % 6 == 0;
        // The organization is set only on enriched rows. For example, i = 0 is vendor-known but
        // not enriched, so its organization stays empty, while i = 5 is both and gets the company
        // name.
        row->Organization = row->Enriched ? (row->VendorKnown ? "Acme Networks, Inc." : "unregistered") : "";
        row->DeviceLabel = labels[i % 5];
        rows.push_back(std::move(row));
    }
    return rows;
}

void BM_ClassifyEveryRow(benchmark::State& state) {
    const auto rows = makeRows(10000);
    for (auto _ : state) {
        int tablets = 0;
        for (const auto& r : rows) {
            // The comparison adds 0 or 1 per row. The total goes to DoNotOptimize so the loop is
            // not dropped.
            tablets += qv::devicekind::FromLabel(r->DeviceLabel, r->Hostname, r->LocalHint) == qv::devicekind::Kind::Tablet;
        }
        benchmark::DoNotOptimize(tablets);
    }
    // Reporting items as iterations times 10,000 rows gives a per-row rate.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(rows.size()));
}
BENCHMARK(BM_ClassifyEveryRow)->Unit(benchmark::kMillisecond);

void BM_VisibleRows(benchmark::State& state, const char* query, qv::rows::DeviceFilter filter) {
    const auto rows = makeRows(10000);
    // Only the last iteration's count survives, and it is reported as the "shown" counter.
    std::size_t shown = 0;
    for (auto _ : state) {
        auto visible = qv::rows::visibleRows(rows, query, filter);
        shown = visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK_CAPTURE(BM_VisibleRows, no_query_all, "", qv::rows::filterAll)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VisibleRows, query_no_match, "zzzz", qv::rows::filterAll)->Unit(benchmark::kMicrosecond);
// The query is passed exactly as written, with its spaces and upper case.
BENCHMARK_CAPTURE(BM_VisibleRows, query_acme, "  ACME ", qv::rows::filterAll)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VisibleRows, query_mac_randomized, "aa:bb:cc:00", qv::rows::filterRandomized)
    ->Unit(benchmark::kMicrosecond);
// A query made of multi-byte UTF-8 sequences, passed as raw bytes.
BENCHMARK_CAPTURE(BM_VisibleRows, query_non_ascii, "\xC3\xA9t\xC3\xA9", qv::rows::filterAll)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
