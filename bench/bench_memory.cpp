// Resident memory of the client, screen by screen. The client and the test server run as programs
// of their own (the server at a standing market: 2026-12-08 10:30), the client in a window at the
// default scale when DISPLAY is set, else headless. A script walks the screens: the watch list,
// the trend page of its first stock, the K-line page, the landscape K-line and back (three
// rounds), the Hong Kong ranking, and the message centre after a user's login. Then, headless on
// the virtual clock, the detail screen is opened and closed 400 times from the watch list.
//
// The client's /proc/PID/status is read every 20 ms. A screen's figure in a window is the reading
// half a second before the shot that ends its step appears: the shot's own picture and its PNG
// are not the screen's (they took 3-4 MiB for a moment); headless, the last reading before it. Printed per screen: VmRSS, RssAnon
// and RssFile in MiB (the program, its libraries and the fonts), and the highest VmRSS of the
// step (a turn's or a page's passing memory, given back once it is shown).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Status {
  long rssKb = 0, anonKb = 0, fileKb = 0;
};

Status ReadStatus(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  Status s;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::atol(line.c_str() + 6);
    if (line.rfind("RssAnon:", 0) == 0) s.anonKb = std::atol(line.c_str() + 8);
    if (line.rfind("RssFile:", 0) == 0) s.fileKb = std::atol(line.c_str() + 8);
  }
  return s;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The test server on ports of its own, and a copy of the bundle whose main.cfg names them.
struct Server {
  pid_t pid = -1;
  std::string bundle;

  bool start(const std::string& dir) {
    const std::string out = dir + "/server.out";
    pid = Spawn({VERDAN_BINARY_DIR "/testserver/verdan-testserver", "--ephemeral", "--date",
                 "20261208", "--minute", "1030", "--with-parent", std::to_string(getpid())},
                out);
    if (pid < 0) return false;
    std::string auth, http, trade;
    for (int i = 0; i < 200 && (auth.empty() || http.empty() || trade.empty()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream in(out);
      std::string role, port;
      while (in >> role >> port) {
        if (role == "auth") auth = port;
        if (role == "http") http = port;
        if (role == "trade") trade = port;
      }
    }
    if (auth.empty() || http.empty() || trade.empty()) return false;
    bundle = dir + "/bundle";
    fs::copy(VERDAN_SOURCE_DIR "/resources", bundle, fs::copy_options::recursive);
    std::ifstream cfgIn(bundle + "/main.cfg");
    std::stringstream cfg;
    std::string line;
    auto ends = [&](const std::string& tail) {
      return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    while (std::getline(cfgIn, line)) {
      if (ends(":17001")) line = line.substr(0, line.size() - 5) + auth;
      if (ends(":17007") || ends("=17007")) line = line.substr(0, line.size() - 5) + http;
      if (ends(":17004")) line = line.substr(0, line.size() - 5) + trade;
      cfg << line << '\n';
    }
    cfgIn.close();
    std::ofstream(bundle + "/main.cfg") << cfg.str();
    return true;
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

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
  std::vector<std::string> args = {VERDAN_BINARY_DIR "/app/verdan", "--script", dir + "/walk.script",
                                   "--bundle", bundle, "--documents", dir + "/documents",
                                   "--shots", dir};
  if (!window) {
    args.push_back("--headless");
    args.push_back("--virtual-time");
  }
  const pid_t client = Spawn(args, dir + "/client.log");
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

void BM_ScreenMemory(benchmark::State& state) {
  const bool window = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  for (auto _ : state) {
    std::string tmpl = (fs::temp_directory_path() / "verdan-memory-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      state.SkipWithError("no temporary folder");
      return;
    }
    const std::string dir = tmpl;
    Server server;
    if (!server.start(dir)) {
      state.SkipWithError("test server did not start");
      return;
    }
    const std::string login =
        "tap 293 455\nwait 0.6\ntap 288 408\nwait 0.8\ntap 160 133\ntype demo30\nkey Return\n"
        "tap 160 179\ntype 888888\nkey Return\ntap 80 272\nwait 3\ntap 160 268\nwait 1\n";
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
    Report(state, window ? "In a window at the default scale:" : "Headless:", shown);
    Report(state, "The detail screen opened and closed (headless):", visited);
    if (shown.size() + 1 < screens.size() || visited.size() < visits.size())
      state.SkipWithError("the client ended before every screen was measured (see its log)");
    else
      fs::remove_all(dir);
  }
}

BENCHMARK(BM_ScreenMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
