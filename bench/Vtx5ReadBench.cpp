// Listing a full scanner: the count, then one request per record, against the
// simulator on a pseudo-terminal; 2,000 and 10,000 stored barcodes, as fast
// as the terminal carries them and as a line of 115,200 baud would (--baud).
// Once with the library in this process, as the program called it before the
// bridge, and once through kvr-scanner-bridge, as the program calls it now;
// the bridge's own peak memory is a counter of the latter.
#include <ProgramFolder.h>
#include <ScannerLibraryLoader.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <vtx5.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ScannerSimProcess.h"

namespace {

// ttyACM0 in the benchmark's serial folder.
constexpr std::int32_t kPort = 201;

// The twelve operations, here those a listing needs.
struct Listing {
  virtual ~Listing() = default;
  virtual bool Open() = 0;
  virtual std::int32_t Count() = 0;
  virtual std::int32_t Read(std::uint8_t* record, std::int32_t index, std::int32_t size) = 0;
  virtual void Close() = 0;
};

struct InProcess final : Listing {
  bool Open() override { return VTX5_SetTimeout(5000) == 0 && VTX5_OpenPort(kPort) == 0; }
  std::int32_t Count() override { return VTX5_CountStoredBarcodes(); }
  std::int32_t Read(std::uint8_t* record, std::int32_t index, std::int32_t size) override {
    return VTX5_ReadBarcodeRecord(record, index, size);
  }
  void Close() override { VTX5_ClosePort(kPort); }
};

struct ThroughTheBridge final : Listing {
  LoadedScannerLibrary loaded = LoadScannerLibrary(ProgramFolder());
  bool Open() override {
    return loaded.library->SetTimeout(5000) == 0 && loaded.library->OpenPort(kPort) == 0;
  }
  std::int32_t Count() override { return loaded.library->CountStoredBarcodes(); }
  std::int32_t Read(std::uint8_t* record, std::int32_t index, std::int32_t size) override {
    return loaded.library->ReadBarcodeRecord(record, index, size);
  }
  void Close() override { loaded.library->ClosePort(kPort); }
};

// The peak resident memory of this process's child kvr-scanner-bridge, in KiB.
double BridgePeakKiB() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool bridge = false;
    bool child = false;
    double peak = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) {
        bridge = line.find("kvr-scanner-br") != std::string::npos;
      } else if (line.rfind("PPid:", 0) == 0) {
        child = std::stol(line.substr(5)) == getpid();
      } else if (line.rfind("VmHWM:", 0) == 0) {
        peak = std::stod(line.substr(6));
      }
    }
    if (bridge && child) {
      return peak;
    }
  }
  return 0;
}

// state.range(0): stored barcodes; state.range(1): the line's baud, 0 for none.
template <typename Library>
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
    Library library;
    if (!library.Open()) {
      state.SkipWithError("cannot open the simulated scanner");
    }
    std::array<std::uint8_t, 2501> record{};
    for (auto _ : state) {
      const std::int32_t count = library.Count();
      if (count != storedBarcodes) {
        state.SkipWithError("wrong count");
        break;
      }
      for (std::int32_t index = 0; index < count; ++index) {
        if (library.Read(record.data(), index, static_cast<std::int32_t>(record.size())) <= 0) {
          state.SkipWithError("a record could not be read");
          break;
        }
      }
      benchmark::DoNotOptimize(record);
    }
    if (const double peak = BridgePeakKiB(); peak > 0) {
      state.counters["bridge_peak_KiB"] = peak;
    }
    library.Close();
  }
  std::filesystem::remove_all(folder);
  state.counters["records_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * storedBarcodes, benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"barcodes", "baud"})
      ->Args({2000, 0})
      ->Args({10000, 0})
      ->Args({2000, 115200})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

// The work happens in the simulator as much as here: measure wall time.
BENCHMARK(ReadAllStoredBarcodes<InProcess>)->Name("InProcess")->Apply(Sizes);
BENCHMARK(ReadAllStoredBarcodes<ThroughTheBridge>)->Name("ThroughTheBridge")->Apply(Sizes);

BENCHMARK_MAIN();
