// How soon "Abbrechen" ends a stalled web shop operation: the time from the
// click on the progress window's button until the cart deletion's handler has
// returned. The shop (a real HTTPS server in this process) has read the login
// request and stays silent; the click comes at a random moment of that
// silence, after the progress window has appeared.
//
//   cancel_bench [--benchmark_repetitions=N]     (20 clicks by default)
#include <CartDeletion.h>
#include <ScriptedPrompts.h>
#include <ShopProgressWindow.h>
#include <ShopWindow.h>
#include <TestHttpsServer.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// The moment of the click within the shop's silence, the same for every run of the benchmark.
std::mt19937 randomMoment(7100);

void BM_CancelStalledLogin(benchmark::State& state) {
  TestHttpsServer server;
  ScriptedAnswer silence;
  silence.neverAnswer = true;
  server.Answer("POST", "/store-api/account/login", silence);
  ShopWindow window(server);
  window.form.limits.stallTime = std::chrono::minutes(5);
  window.window.show();
  ScriptedPrompts prompts;
  RecordingDesktop desktop;
  std::uniform_int_distribution<int> waitMilliseconds(0, 1000);

  for (auto _ : state) {
    server.ClearRequests();
    prompts.QueueAnswer(PromptAnswer::Yes);
    std::optional<Clock::time_point> clicked;
    bool clickPlanned = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* shown = shop_progress_window::Shown();
      if (clickPlanned || shown == nullptr || server.Requests().empty()) {
        return;
      }
      clickPlanned = true;
      QTimer::singleShot(waitMilliseconds(randomMoment), shown, [&clicked, shown] {
        clicked = Clock::now();
        shop_progress_window::CancelButton(shown)->click();
      });
    });
    poll.start(5);

    DeleteCart(window.form, prompts, desktop, window.work);
    const Clock::time_point ended = Clock::now();

    if (!clicked) {
      state.SkipWithError("the operation ended before the click");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(ended - *clicked).count());
  }
}

BENCHMARK(BM_CancelStalledLogin)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
