// How long a request takes to give up once its context is cancelled, against
// a loopback listener that never answers, and the cost of one small exchange.
#include <benchmark/benchmark.h>

#include <thread>

#include "http/client.h"
#include "loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each iteration's time is set by hand. It runs from the moment the canceller thread records
// cancelledAt until send returns, so the 20 ms wait before cancelling is left out of the figure.
void BM_CancelSilentRequest(benchmark::State& state) {
    qv::testing::SilentServer silent;
    const qv::http::Client client;
    const qv::http::Request request{"GET", silent.url("/"), {}, ""};
    for (auto _ : state) {
        qv::Context ctx;
        Clock::time_point cancelledAt;
        // The thread writes ctx and cancelledAt through references. The join below must come
        // before cancelledAt is read and before both go out of scope at the end of the iteration.
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            cancelledAt = Clock::now();
            ctx.cancel();
        });
        auto result = client.send(ctx, request);
        const auto returnedAt = Clock::now();
        canceller.join();
        // The run is marked failed if send succeeded or failed for any reason other than
        // cancellation.
        if (result || !result.error().isCanceled()) state.SkipWithError("the request was not cancelled");
        state.SetIterationTime(std::chrono::duration<double>(returnedAt - cancelledAt).count());
    }
}
BENCHMARK(BM_CancelSilentRequest)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_SmallGet(benchmark::State& state) {
    qv::testing::LoopbackServer srv;
    srv.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    srv.start();
    const qv::http::Client client;
    const qv::http::Request request{"GET", srv.url("/"), {}, ""};
    for (auto _ : state) {
        // Each send gets a fresh context that nothing cancels.
        auto result = client.send(qv::Context(), request);
        if (!result) state.SkipWithError(result.error().message().c_str());
    }
}
BENCHMARK(BM_SmallGet)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
