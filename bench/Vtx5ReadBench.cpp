// Reading a full scanner through the library: 2,000 stored barcodes, one
// request per record, against the simulator on a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <vtx5.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScannerSimProcess.h"

namespace {

constexpr int kStoredBarcodes = 2000;
// ttyACM0 in the benchmark's serial folder.
constexpr std::int32_t kPort = 201;

void ReadAllStoredBarcodes(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvr-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  {
    std::ofstream memory(folder / "memory.txt", std::ios::binary);
    for (int i = 0; i < kStoredBarcodes; ++i) {
      memory << 4006381000000LL + i << '\n';
    }
  }
  setenv("KVR_SERIAL_DIR", folder.c_str(), 1);
  {
    ScannerSimProcess scanner(folder / "ttyACM0", folder / "memory.txt");
    VTX5_SetTimeout(5000);
    if (VTX5_OpenPort(kPort) != 0) {
      state.SkipWithError("cannot open the simulated scanner");
    }
    std::array<std::uint8_t, 2501> record{};
    for (auto _ : state) {
      const std::int32_t count = VTX5_CountStoredBarcodes();
      if (count != kStoredBarcodes) {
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
      static_cast<double>(state.iterations()) * kStoredBarcodes, benchmark::Counter::kIsRate);
}

}  // namespace

// The work happens in the simulator as much as here: measure wall time.
BENCHMARK(ReadAllStoredBarcodes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
