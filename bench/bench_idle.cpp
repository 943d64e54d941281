// Processor time of a still screen: the client in a window at the default scale (DISPLAY must name
// a display: run it under Xvfb, e.g. `xvfb-run -a build/bench/bench_idle`), the test server and
// the client each a program of its own. The client walks every screen (clientrun::EveryScreen,
// after a user's login) and leaves each still for a while; nothing is touched meanwhile, and only
// the index ticker rolls (every 5 s) and the status bar's clock moves on. A screen's figure is the
// client's processor time (/proc/PID/stat: every thread, user and system) over `kStillSeconds`
// of the wall clock, as a share of one core, read from a second after the screen's shot on.
//
// Two markets: a standing one (2026-12-08 10:30, the server sends no pushes) with every screen,
// and a playing one at night (from 22:00 on, a minute every 3 s: no session of Shanghai, Shenzhen
// or Hong Kong is open, foreign markets go on) with the screens a user leaves open overnight.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/ClientRun.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStillSeconds = 10;

struct StillReading {
  std::string name;
  double share = -1;  // of one core; -1: not measured
};

// Walks `screens` in a window; each screen is left still after its shot for its reading.
std::vector<StillReading> StillScreens(const std::string& dir, const std::string& bundle,
                                       const std::vector<clientrun::Screen>& screens) {
  std::ofstream script(dir + "/still.script");
  // The login of the message centre's user comes first.
  script << "wait 4\n" << clientrun::LoginSteps();
  for (size_t i = 0; i < screens.size(); ++i) {
    script << screens[i].steps << "shot still-" << i << ".png\n"
           << "wait " << kStillSeconds + 2 << "\n";
  }
  script.close();
  const pid_t client =
      clientrun::StartClient(dir, bundle, dir + "/still.script", true, dir + "/client.log");
  std::vector<StillReading> readings;
  if (client < 0) return readings;
  for (size_t i = 0; i < screens.size(); ++i) {
    const std::string shot = dir + "/still-" + std::to_string(i) + ".png";
    bool shown = false;
    for (int tries = 0; tries < 6000 && !shown; ++tries) {
      int status = 0;
      if (waitpid(client, &status, WNOHANG) == client) return readings;
      shown = fs::exists(shot);
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!shown) break;
    // The shot's own picture and its file are the shot's, not the screen's.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = clientrun::ProcessorSeconds(client);
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kStillSeconds));
    const double after = clientrun::ProcessorSeconds(client);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    StillReading r{screens[i].name, -1};
    if (before >= 0 && after >= 0 && wall > 0) r.share = (after - before) / wall;
    readings.push_back(r);
  }
  int status = 0;
  waitpid(client, &status, 0);
  return readings;
}

void Report(benchmark::State& state, const char* title, const std::vector<StillReading>& readings) {
  std::printf("%s\n  %-22s %14s\n", title, "screen", "% of a core");
  for (const StillReading& r : readings) {
    std::printf("  %-22s %14.1f\n", r.name.c_str(), r.share * 100);
    state.counters[std::string(title).substr(0, 8) + " " + r.name] = r.share * 100;
  }
  std::fflush(stdout);
}

void RunMarket(benchmark::State& state, const char* title, const std::vector<std::string>& market,
               const std::vector<clientrun::Screen>& screens) {
  const std::string dir = clientrun::MakeTemporaryFolder("verdan-idle");
  if (dir.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  clientrun::Server server;
  if (!server.start(dir, market)) {
    state.SkipWithError("test server did not start");
    return;
  }
  const std::vector<StillReading> readings = StillScreens(dir, server.bundle, screens);
  Report(state, title, readings);
  if (readings.size() < screens.size()) {
    state.SkipWithError("the client ended before every screen was measured (see its log)");
    return;
  }
  fs::remove_all(dir);
}

void BM_StillScreens(benchmark::State& state) {
  if (!clientrun::HaveDisplay()) {
    state.SkipWithError("no display: run it under Xvfb (xvfb-run -a build/bench/bench_idle)");
    return;
  }
  for (auto _ : state) {
    RunMarket(state, "A standing market (no pushes):", {"--date", "20261208", "--minute", "1030"},
              clientrun::EveryScreen());
    // Overnight: the watch list, a stock's trend page and its landscape K-line.
    std::vector<clientrun::Screen> night;
    for (const clientrun::Screen& s : clientrun::EveryScreen())
      if (s.name == "watch list" || s.name == "trend page" || s.name == "K-line page" ||
          s.name == "landscape K-line")
        night.push_back(s);
    RunMarket(state, "A playing market at night (22:00 on):",
              {"--date", "20261208", "--minute", "2200", "--play"}, night);
  }
}

BENCHMARK(BM_StillScreens)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
