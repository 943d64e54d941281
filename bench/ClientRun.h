// What the benchmarks that run the client as a program of its own share: the test server on ports
// of its own with a bundle that names them, the client started on a script, its /proc figures,
// and the walks through the screens.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace clientrun {

namespace fs = std::filesystem;

// Resident memory from /proc/PID/status, in KiB.
struct Status {
  long rssKb = 0, anonKb = 0, fileKb = 0;
};

inline Status ReadStatus(pid_t pid) {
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

// The processor time the process took so far (every thread, user and system), in seconds; -1
// once it is gone.
inline double ProcessorSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1;
  // The command may hold blanks and parentheses: the fields start after the last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields 3 .. 15 of proc(5): utime is the 14th, stime the 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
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

// A temporary folder of its own ("" when none could be made).
inline std::string MakeTemporaryFolder(const char* name) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

// The test server on ports of its own, and a copy of the bundle whose main.cfg names them.
struct Server {
  pid_t pid = -1;
  std::string bundle;

  // `market`: the server's options of the market's day and minute ("--date 20261208 --minute
  // 1030", "--play" ...).
  bool start(const std::string& dir, const std::vector<std::string>& market) {
    const std::string out = dir + "/server.out";
    std::vector<std::string> args = {VERDAN_BINARY_DIR "/testserver/verdan-testserver",
                                     "--ephemeral"};
    args.insert(args.end(), market.begin(), market.end());
    args.push_back("--with-parent");
    args.push_back(std::to_string(getpid()));
    pid = Spawn(args, out);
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
      return line.size() >= tail.size() &&
             line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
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

// The client program: this build's, or the one VERDAN_BENCH_CLIENT names (another build's, to
// compare the two on the same walk).
inline std::string ClientProgram() {
  const char* other = std::getenv("VERDAN_BENCH_CLIENT");
  return other && *other ? other : VERDAN_BINARY_DIR "/app/verdan";
}

// The client on a script, in a window when `window` (at the default scale), else headless on the
// virtual clock; its output goes to `log`.
inline pid_t StartClient(const std::string& dir, const std::string& bundle,
                         const std::string& script, bool window, const std::string& log) {
  std::vector<std::string> args = {ClientProgram(),    "--script", script,
                                   "--bundle",         bundle,     "--documents",
                                   dir + "/documents", "--shots",  dir};
  if (!window) {
    args.push_back("--headless");
    args.push_back("--virtual-time");
  }
  return Spawn(args, log);
}

// Whether DISPLAY names a display to open windows on.
inline bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// --- the screens ---------------------------------------------------------------------------------

// A screen of the walks: its name, and the steps that go there from the one before it in the list
// (each list starts on the watch list, the client's first screen).
struct Screen {
  std::string name;
  std::string steps;
};

// The user of the message centre logs in through More ("账户管理").
inline const char* LoginSteps() {
  return "tap 293 455\nwait 0.6\ntap 288 408\nwait 0.8\ntap 160 133\ntype demo30\nkey Return\n"
         "tap 160 179\ntype 888888\nkey Return\ntap 80 272\nwait 3\ntap 160 268\nwait 1\n";
}

// Every screen once, in an order that reaches each from the one before: the watch list, a
// Shanghai stock's pages (trend, K-line, landscape K-line, main force, company, radar), the
// market's boards and a board's stocks, the Hong Kong ranking, a Hong Kong stock and its company
// page, the message centre and a message. The walk ends where it began, on the watch list; the
// user's login (the message centre's) comes before it.
inline std::vector<Screen> EveryScreen() {
  return {
      {"watch list", "tap 27 455\nwait 1\ntap 53 80\nwait 2\n"},
      {"trend page", "tap 250 155\nwait 3\n"},
      {"K-line page", "tap 96 79\nwait 3\n"},
      {"landscape K-line", "orientation 3\nwait 3\n"},
      {"main force", "orientation 1\nwait 2\ntap 160 79\nwait 3\n"},
      {"company (F10)", "tap 224 79\nwait 3\n"},
      {"radar", "tap 288 79\nwait 3\n"},
      {"market boards", "tap 33 43\nwait 1\ntap 80 455\nwait 1\ntap 160 83\nwait 3\n"},
      {"board stocks", "tap 40 189\nwait 3\n"},
      {"Hong Kong ranking", "tap 133 455\nwait 3\n"},
      {"Hong Kong stock", "tap 40 140\nwait 3\n"},
      {"Hong Kong F10", "tap 185 77\nwait 3\n"},
      {"message centre", "tap 33 43\nwait 1\ntap 238 455\nwait 3\n"},
      {"a message", "tap 160 217\nwait 3\n"},
  };
}

}  // namespace clientrun
