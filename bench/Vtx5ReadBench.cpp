// Listing a full scanner through the library: the count, then one request per
// record, against the simulator on a pseudo-terminal; 2,000 and 10,000
// stored barcodes, as fast as the terminal carries them and as a line of
// 115,200 baud would (--baud).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <vtx5.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScannerSimProcess.h"

namespace {

// ttyACM0 in the benchmark's serial folder.
constexpr std::int32_t kPort = 201;

// state.range(0): stored barcodes; state.range(1): the line's baud, 0 for none.
void ReadAllStoredBarcodes(benchmark::State& state) {
  const auto storedBarcodes = static_cast<std::int32_t>(state.range(0));
  std::vector<std::string> options;
  if (state.range(1) > 0) {
    options = {"--baud", std::to_string(state.range(1))};
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "kvr-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  {
    std::ofstream memory(folder / "memory.txt", std::ios::binary);
    for (std::int32_t i = 0; i < storedBarcodes; ++i) {
      memory << 4006381000000LL + i << '\n';
    }
  }
  setenv("KVR_SERIAL_DIR", folder.c_str(), 1);
  {
    ScannerSimProcess scanner(folder / "ttyACM0", folder / "memory.txt", options);
    VTX5_SetTimeout(5000);
    if (VTX5_OpenPort(kPort) != 0) {
      state.SkipWithError("cannot open the simulated scanner");
    }
    std::array<std::uint8_t, 2501> record{};
    for (auto _ : state) {
      const std::int32_t count = VTX5_CountStoredBarcodes();
      if (count != storedBarcodes) {
        state.SkipWithError("wrong count");
        break;
      }
      for (std::int32_t index = 0; index < count; ++index) {
        if (VTX5_ReadBarcodeRecord(record.data(), index, static_cast<std::int32_t>(record.size())) <= 0) {
          state.SkipWithError("a record could not be read");
          break;
        }
      }
      benchmark::DoNotOptimize(record);
    }
    VTX5_ClosePort(kPort);
  }
  std::filesystem::remove_all(folder);
  state.counters["records_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * storedBarcodes, benchmark::Counter::kIsRate);
}

}  // namespace

// The work happens in the simulator as much as here: measure wall time.
BENCHMARK(ReadAllStoredBarcodes)
    ->ArgNames({"barcodes", "baud"})
    ->Args({2000, 0})
    ->Args({10000, 0})
    ->Args({2000, 115200})
    ->Args({10000, 115200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
