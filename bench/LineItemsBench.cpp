/*
 * Times turning barcode rows into line items, summing these and building the cart body, for 10,
 * 1000 and 10000 barcodes. The rows are made before each timed loop, so generating them costs
 * nothing in the results.
 */
#include <CartBody.h>
#include <LineItems.h>
#include <benchmark/benchmark.h>

#include "BarcodeRows.h"

namespace {

void BM_CollectLineItems(benchmark::State& state) {
  const auto rows = BarcodeRows(static_cast<std::size_t>(state.range(0)));
  std::size_t items = 0;
  for (auto _ : state) {
    CollectedScans collected = CollectLineItems(rows);
    items = collected.items.size();
    // Without this the compiler could drop work whose result is hardly used.
    benchmark::DoNotOptimize(collected);
  }
  state.counters["items"] = static_cast<double>(items);
  // The header row is left out of the rate: for 1000, the loop handles 1001 rows.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SumUpLineItems(benchmark::State& state) {
  // Collected once, outside the loop, so that only the summing is timed.
  const std::vector<LineItem> collected =
      CollectLineItems(BarcodeRows(static_cast<std::size_t>(state.range(0)))).items;
  std::size_t lines = 0;
  for (auto _ : state) {
    std::vector<LineItem> summed = SumUpLineItems(collected);
    lines = summed.size();
    benchmark::DoNotOptimize(summed);
  }
  state.counters["lines"] = static_cast<double>(lines);
  // The rate counts the items going into the sum, not the rows requested or the lines coming out.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(collected.size()));
}

// Everything the upload does between reading the list and sending: classify,
// sum, build the body.
void BM_ScansToBody(benchmark::State& state, bool sumUp) {
  const auto rows = BarcodeRows(static_cast<std::size_t>(state.range(0)));
  std::size_t bodyBytes = 0;
  for (auto _ : state) {
    const CollectedScans collected = CollectLineItems(rows);
    const std::string body = sumUp ? CartBody(SumUpLineItems(collected.items)) : CartBody(collected.items);
    bodyBytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["body_bytes"] = static_cast<double>(bodyBytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_CollectLineItems)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SumUpLineItems)->Arg(10)->Arg(1000)->Arg(10000);
// Both variants get the same rows, so they differ only by the summing and its effect on the body.
BENCHMARK_CAPTURE(BM_ScansToBody, summed, true)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_ScansToBody, unsummed, false)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
