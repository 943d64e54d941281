// Resident memory of the client, screen by screen. The client and the test server run as programs
// of their own (the server at a standing market: 2026-12-08 10:30), the client in a window at the
// default scale when DISPLAY is set, else headless. A script walks the screens: the watch list,
// the trend page of its first stock, the K-line page, the landscape K-line and back (three
// rounds), the Hong Kong ranking, and the message centre after a user's login. Then, headless on
// the virtual clock, the detail screen is opened and closed 400 times from the watch list. Last,
// a client in use: after a user's login every screen (clientrun::EveryScreen) is visited twice,
// then once more for each screen's figure, printed beside its first visit's.
//
// The client's /proc/PID/status is read every 20 ms. A screen's figure in a window is the reading
// half a second before the shot that ends its step appears: the shot's own picture and its PNG
// are not the screen's (they took 3-4 MiB for a moment); headless, the last reading before it.
// Printed per screen: VmRSS, RssAnon and RssFile in MiB (the program, its libraries and the fonts),
// and the highest VmRSS of the step (a turn's or a page's passing memory, given back once it is
// shown).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/ClientRun.h"

namespace {

using clientrun::ReadStatus;
using clientrun::Status;
namespace fs = std::filesystem;

struct Step {
  std::string name;    // the screen, "" for steps that are not measured
  std::string script;  // its steps; a measured step's shot is added after them
};

struct Reading {
  std::string name;
  Status status;
  long peakKb = 0;
};

// Plays the steps in one client; the reading of each named step is the last one before its shot.
std::vector<Reading> Walk(const std::string& dir, const std::string& bundle,
                          const std::vector<Step>& steps, bool window) {
  std::ofstream script(dir + "/walk.script");
  std::vector<std::string> names;
  for (const Step& step : steps) {
    script << step.script;
    if (step.name.empty()) continue;
    script << "shot " << names.size() << ".png\n";
    names.push_back(step.name);
  }
  // The last step's shot is taken before the script ends.
  script << "wait 1\nwait 0\n";
  script.close();
  const pid_t client =
      clientrun::StartClient(dir, bundle, dir + "/walk.script", window, dir + "/client.log");
  std::vector<Reading> readings;
  if (client < 0) return readings;
  using Clock = std::chrono::steady_clock;
  // Headless, the virtual clock's steps pass quicker than that: the last reading is taken.
  const auto margin = std::chrono::milliseconds(window ? 500 : 0);
  // Readings of the step under way, oldest first: (when, status).
  std::vector<std::pair<Clock::time_point, Status>> step;
  for (;;) {
    const Status now = ReadStatus(client);
    const Clock::time_point at = Clock::now();
    while (readings.size() < names.size() &&
           fs::exists(dir + "/" + std::to_string(readings.size()) + ".png")) {
      Reading r{names[readings.size()], {}, 0};
      for (const auto& [when, status] : step) {
        if (when > at - margin && r.status.rssKb > 0) break;
        r.status = status;
        r.peakKb = std::max(r.peakKb, status.rssKb);
      }
      readings.push_back(r);
      step.clear();
    }
    if (now.rssKb > 0) step.emplace_back(at, now);
    int status = 0;
    if (waitpid(client, &status, WNOHANG) == client) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return readings;
}

std::string Visits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "tap 250 155\nwait 2\ntap 33 43\nwait 2\n";
  return s;
}

void Report(benchmark::State& state, const char* title, const std::vector<Reading>& readings) {
  std::printf("%s\n  %-34s %9s %9s %9s %9s\n", title, "screen", "RSS MiB", "anon MiB", "file MiB",
              "peak MiB");
  for (const Reading& r : readings) {
    std::printf("  %-34s %9.1f %9.1f %9.1f %9.1f\n", r.name.c_str(), r.status.rssKb / 1024.0,
                r.status.anonKb / 1024.0, r.status.fileKb / 1024.0, r.peakKb / 1024.0);
    state.counters[r.name] = r.status.rssKb / 1024.0;
  }
  std::fflush(stdout);
}

// Each screen's figure on its first visit (fresh) and after two rounds of every screen (used).
void ReportUsed(benchmark::State& state, const std::vector<Reading>& readings) {
  std::map<std::string, const Reading*> fresh;
  for (const Reading& r : readings) {
    const std::string tail = " (fresh)";
    if (r.name.size() > tail.size() &&
        r.name.compare(r.name.size() - tail.size(), tail.size(), tail) == 0)
      fresh[r.name.substr(0, r.name.size() - tail.size())] = &r;
  }
  std::printf(
      "A client in use (every screen visited twice before), in %s:\n  %-22s %9s %9s %9s %9s %9s\n",
      clientrun::HaveDisplay() ? "a window at the default scale" : "headless", "screen",
      "fresh MiB", "used MiB", "anon MiB", "file MiB", "peak MiB");
  long highest = 0;
  for (const Reading& r : readings) {
    auto it = fresh.find(r.name);
    if (it == fresh.end()) continue;
    std::printf("  %-22s %9.1f %9.1f %9.1f %9.1f %9.1f\n", r.name.c_str(),
                it->second->status.rssKb / 1024.0, r.status.rssKb / 1024.0,
                r.status.anonKb / 1024.0, r.status.fileKb / 1024.0, r.peakKb / 1024.0);
    state.counters["used " + r.name] = r.status.rssKb / 1024.0;
    highest = std::max(highest, r.status.rssKb);
  }
  std::printf("  highest used figure: %.1f MiB\n", highest / 1024.0);
  std::fflush(stdout);
}

void BM_ScreenMemory(benchmark::State& state) {
  const bool window = clientrun::HaveDisplay();
  for (auto _ : state) {
    const std::string dir = clientrun::MakeTemporaryFolder("verdan-memory");
    if (dir.empty()) {
      state.SkipWithError("no temporary folder");
      return;
    }
    clientrun::Server server;
    if (!server.start(dir, {"--date", "20261208", "--minute", "1030"})) {
      state.SkipWithError("test server did not start");
      return;
    }
    const std::string login = clientrun::LoginSteps();
    std::vector<Step> screens = {{"watch list", "wait 6\n"},
                                 {"trend page", "tap 250 155\nwait 3\n"},
                                 {"K-line page", "tap 96 79\nwait 3\n"}};
    for (int round = 1; round <= 3; ++round) {
      const std::string r = " (round " + std::to_string(round) + ")";
      screens.push_back({"landscape K-line" + r, "orientation 3\nwait 3\n"});
      screens.push_back({"K-line page again" + r, "orientation 1\nwait 3\n"});
    }
    screens.push_back({"watch list again", "tap 33 43\nwait 3\n"});
    screens.push_back({"Hong Kong ranking", "tap 133 455\nwait 3\n"});
    screens.push_back({"", "tap 27 455\nwait 1\n" + login});
    screens.push_back({"message centre", "tap 238 455\nwait 3\n"});
    fs::create_directory(dir + "/screens");
    const std::vector<Reading> shown = Walk(dir + "/screens", server.bundle, screens, window);

    std::vector<Step> visits = {{"watch list (headless)", "wait 4\n"},
                                {"after 1 visit", Visits(1) + "wait 2\n"},
                                {"after 100 visits", Visits(99) + "wait 2\n"},
                                {"after 400 visits", Visits(300) + "wait 2\n"}};
    fs::create_directory(dir + "/visits");
    const std::vector<Reading> visited = Walk(dir + "/visits", server.bundle, visits, false);
    // A client in use: every screen visited twice, then each one's figure beside its first
    // visit's (a fresh client's).
    std::vector<Step> used = {{"", "wait 4\n" + login}};
    for (int round = 1; round <= 3; ++round)
      for (const clientrun::Screen& screen : clientrun::EveryScreen())
        used.push_back(
            {round == 2 ? "" : screen.name + (round == 1 ? " (fresh)" : ""), screen.steps});
    fs::create_directory(dir + "/used");
    const std::vector<Reading> inUse = Walk(dir + "/used", server.bundle, used, window);

    Report(state, window ? "In a window at the default scale:" : "Headless:", shown);
    Report(state, "The detail screen opened and closed (headless):", visited);
    ReportUsed(state, inUse);
    size_t usedNamed = 0;
    for (const Step& step : used) usedNamed += step.name.empty() ? 0 : 1;
    if (shown.size() + 1 < screens.size() || visited.size() < visits.size() ||
        inUse.size() < usedNamed)
      state.SkipWithError("the client ended before every screen was measured (see its log)");
    else
      fs::remove_all(dir);
  }
}

BENCHMARK(BM_ScreenMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
