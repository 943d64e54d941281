// verdan-testserver: the loopback servers on their default ports (or the given ones) until
// interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "testserver/HttpPages.h"
#include "testserver/Market.h"
#include "testserver/TestServer.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
// 1 after SIGUSR1 (away), 0 after SIGUSR2 (back): a script's steps send them.
volatile std::sig_atomic_t gAway = 0;
// 1 after SIGHUP: the server starts again at the day and minute of --later.
volatile std::sig_atomic_t gLater = 0;
// 1 after SIGURG: the edit of --other-device is made, as another device of the user would.
volatile std::sig_atomic_t gOtherDevice = 0;

// Only sets a flag: the main loop, woken from sigsuspend, sees it and leaves, and then calls
// stop() on the server.
void OnSignal(int) {
  gStop = 1;
}

// SIGUSR1 gives 1 and SIGUSR2 gives 0. A second SIGUSR1 while already away leaves the value as it
// was, so the main loop sees no change and prints nothing.
void OnAwaySignal(int signal) {
  gAway = signal == SIGUSR1 ? 1 : 0;
}

// Never cleared. The main loop's own `later` flag keeps the restart to one, however many SIGHUPs
// come.
void OnLaterSignal(int) {
  gLater = 1;
}

// The main loop clears this each time it makes the edit. Two SIGURGs that arrive while the signal
// is blocked count as one, since standard signals do not queue.
void OnOtherDeviceSignal(int) {
  gOtherDevice = 1;
}

// "SECONDS" or "MIN-MAX", whole or decimal seconds, at most an hour.
bool ParseLateness(const char* text, double* least, double* most) {
  // strtod leaves `end` at the first character it did not read: "2-5" reads 2, stops at '-', then
  // reads 5 after it. "3" gives least = most = 3.
  char* end = nullptr;
  *least = std::strtod(text, &end);
  *most = *least;
  if (end && *end == '-') *most = std::strtod(end + 1, &end);
  // The whole text must be read. "0" fails because most must be above 0, "5-2" fails because least
  // is above most, and "0-3" passes.
  return end && *end == 0 && *least >= 0 && *most > 0 && *least <= *most && *most <= 3600;
}

// Printed on --help, which then exits with 0, and on any bad argument, which exits with 2.
void Usage() {
  std::fprintf(
      stderr,
      "usage: verdan-testserver [--seed N] [--date YYYYMMDD] [--minute HHMM]\n"
      "                         [--step SECONDS] [--play] [--verbose] [--ephemeral]\n"
      "                         [--auth P] [--quote P] [--verify P] [--trade P]\n"
      "                         [--message P] [--pricealert P] [--http P]\n"
      "                         [--rights LIST]   rights every login grants, e.g. 30,31,32,49\n"
      "                         [--kline-parts]   long K-line answers in numbered parts\n"
      "                         [--data DIR]      keep what users store (mailboxes and mail ids,\n"
      "                             switched-off advisers, watch lists, price alerts) in DIR,\n"
      "                             read back at the next start with the same DIR\n"
      "                         [--chaos SEED]    misbehave at random (seeded): stalls, late\n"
      "                             answers, error answers, dropped and refused connections\n"
      "                         [--away AT SECONDS]  gone AT seconds after the start for\n"
      "                             SECONDS: connections closed, connects refused\n"
      "                         [--auth-late SECONDS]  the login server answers SECONDS late\n"
      "                         [--late SECONDS | --late MIN-MAX]  every server answers each\n"
      "                             request that late (drawn per request; web pages aside)\n"
      "                         [--script-clock]  late answers wait on the clock of the script\n"
      "                             in the file VERDAN_SCRIPT_CLOCK names, not the wall clock\n"
      "                         [--lose-transfer-answer N]  the trade server carries out the\n"
      "                             Nth bank transfer (146/41) and its answer never goes out\n"
      "                         [--error-answer ROLE MAIN/CHILD N]  ROLE (auth, quote, ...)\n"
      "                             answers the first N requests MAIN/CHILD with an error\n"
      "                             and the text \"服务器繁忙，请稍后再试\" for the user (one\n"
      "                             kind a role: a later one for the same role replaces it)\n"
      "                         [--web-error STATUS N]  the web port answers the first N\n"
      "                             pages asked with STATUS (400-599) and an empty body\n"
      "                         [--with-parent PID]  end when PID, the process that started it,\n"
      "                             ends (a script's servers never outlive the script)\n"
      "                         [--later YYYYMMDD HHMM]  at SIGHUP, stop and start again on\n"
      "                             the same ports, --data folder and sessions at that day\n"
      "                             and minute (a user's days apart in one script), and say\n"
      "                             \"later\"\n"
      "                         [--other-device USER DROP ADD]  at SIGURG, USER's watch list\n"
      "                             loses DROP and gains ADD (market and code: 01600000) as\n"
      "                             if another device of the user had uploaded it, and the\n"
      "                             server says \"other-device\"\n"
      "                         [--flood SECONDS] [--flood-rounds N]\n"
      "                             push to every logged-in quote connection as fast as it\n"
      "                             reads, for SECONDS from the first push and/or N rounds\n"
      "\n"
      "The market clock. --date picks the trading day (default today), --minute the minute of\n"
      "that day the market stands at; a given minute holds, whatever the date, and the market\n"
      "keeps the quotes of that minute. Before a market's open it shows its last session (a\n"
      "Monday's the Friday's), after its close the whole day; a weekend date shows Friday's\n"
      "session all day. The minute is Beijing's: the US shares, the global indices and the\n"
      "foreign futures keep their own exchanges' hours by those exchanges' clocks (New York,\n"
      "Chicago, London, Frankfurt, Tokyo). Without --minute the market starts at the wall\n"
      "clock's minute and moves every --step seconds (default 3; 0 never): today it follows\n"
      "the wall clock, another date plays one minute per step. Example: --date 20261208\n"
      "--minute 1030.\n"
      "With --play a given minute is only where the market starts: it plays one minute per\n"
      "step from there (a live session at a chosen hour, whatever the wall clock says), and\n"
      "past midnight on into the next day.\n"
      "SIGUSR1 sends the server away (as --away does) until SIGUSR2 brings it back; SIGHUP\n"
      "starts it again at the day and minute of --later; SIGURG makes the --other-device edit.\n");
}

}  // namespace

int main(int argc, char** argv) {
  long parent = 0;  // --with-parent: the starter's pid
  testserver::ServerOptions options;
  // Set before the arguments are read so that a later --step replaces it.
  options.stepInterval = 3;
  bool verbose = false;
  bool klineParts = false;
  bool flood = false;
  long loseTransferAnswer = 0;
  struct ErrorAnswers {
    testserver::Role role;
    testserver::RequestKind kind;
    int count;
  };
  std::vector<ErrorAnswers> errorAnswers;
  testserver::FloodOptions floodOptions;
  // laterDate 0 means no --later was given. The SIGHUP branch of the main loop acts only when it
  // is above 0.
  int32_t laterDate = 0;
  int laterMinute = -1;
  std::string otherUser, otherDrop, otherAdd;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Reads the next argument as a decimal number and moves `i` past it. It returns false when no
    // argument follows or when characters remain after the digits.
    auto value = [&](long* out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      *out = std::strtol(argv[++i], &end, 10);
      return end && *end == 0;
    };
    long v = 0;
    bool ok = true;
    // Stays -1 for options that take no port. A port option sets it to an index into
    // options.ports, and the port number itself is read after the branches.
    int role = -1;
    if (a == "--verbose" || a == "-v") {
      verbose = true;
    } else if (a == "--with-parent") {
      ok = value(&parent) && parent > 1;
    } else if (a == "--ephemeral") {
      // Port 0 for every role. A port option that comes later replaces its own entry, and the
      // ports printed after the start are the ones port() reports.
      options.ports.fill(0);
    } else if (a == "--seed") {
      ok = value(&v);
      options.seed = static_cast<uint64_t>(v);
    } else if (a == "--date") {
      ok = value(&v);
      options.date = static_cast<int32_t>(v);
    } else if (a == "--minute") {
      ok = value(&v);
      // HHMM becomes minutes since midnight: 1030 gives 10 * 60 + 30 = 630. Unlike --later, the
      // value is not checked here.
      options.minute = static_cast<int>(v / 100 * 60 + v % 100);
    } else if (a == "--play") {
      options.play = true;
    } else if (a == "--step") {
      ok = value(&v);
      // Only whole seconds are read here, although the option itself is a double.
      options.stepInterval = static_cast<double>(v);
    } else if (a == "--rights") {
      ok = i + 1 < argc;
      if (ok) options.rights = argv[++i];
      // Each character must be a digit or a comma. An empty LIST passes this check.
      for (char ch : options.rights) ok = ok && ((ch >= '0' && ch <= '9') || ch == ',');
    } else if (a == "--flood") {
      ok = value(&v) && v > 0;
      floodOptions.seconds = static_cast<double>(v);
      flood = true;
    } else if (a == "--flood-rounds") {
      ok = value(&v) && v > 0;
      floodOptions.rounds = static_cast<uint64_t>(v);
      flood = true;
    } else if (a == "--chaos") {
      ok = value(&v) && v > 0;
      options.chaosSeed = static_cast<uint64_t>(v);
    } else if (a == "--away") {
      long at = 0;
      // AT may be 0, but SECONDS must be at least 1.
      ok = value(&at) && at >= 0 && value(&v) && v > 0;
      options.awayAt = static_cast<double>(at);
      options.awaySeconds = static_cast<double>(v);
    } else if (a == "--auth-late") {
      ok = value(&v) && v > 0;
      options.authLateSeconds = static_cast<double>(v);
    } else if (a == "--error-answer") {
      unsigned main = 0, child = 0;
      int r = 0;
      // MAIN/CHILD is read as "146/41", giving main 146 and child 41. Each must be below 256
      // because it is stored as a uint8_t.
      ok = i + 2 < argc && std::sscanf(argv[i + 2], "%u/%u", &main, &child) == 2 && main < 256 &&
           child < 256;
      // The role name is matched against RoleName of each role in turn. If r reaches kRoleCount,
      // no name matched.
      for (r = 0; ok && r < testserver::kRoleCount; ++r)
        if (std::strcmp(argv[i + 1], testserver::RoleName(static_cast<testserver::Role>(r))) == 0)
          break;
      ok = ok && r < testserver::kRoleCount;
      const auto kind =
          testserver::RequestKind{static_cast<uint8_t>(main), static_cast<uint8_t>(child)};
      // Skips ROLE and MAIN/CHILD so that value() reads N from the argument after them.
      i += 2;
      ok = ok && value(&v) && v > 0 && v < 1000;
      // Kept in the order given. begin applies each entry to every server it starts, including the
      // one started again by --later.
      if (ok) errorAnswers.push_back({static_cast<testserver::Role>(r), kind, static_cast<int>(v)});
    } else if (a == "--web-error") {
      long status = 0;
      ok = value(&status) && status >= 400 && status <= 599 && value(&v) && v > 0 && v < 1000;
      // Applied at once through SetWebErrorAnswers rather than through begin.
      if (ok) testserver::SetWebErrorAnswers(static_cast<int>(status), static_cast<int>(v));
    } else if (a == "--late") {
      ok = i + 1 < argc && ParseLateness(argv[++i], &options.lateLeast, &options.lateMost);
    } else if (a == "--script-clock") {
      options.scriptClock = true;
    } else if (a == "--lose-transfer-answer") {
      ok = value(&loseTransferAnswer) && loseTransferAnswer > 0 && loseTransferAnswer < 1000;
    } else if (a == "--data") {
      // The folder name must not be empty. An empty dataDir is what loadStored and keepStored take
      // to mean that nothing is kept.
      ok = i + 1 < argc && argv[i + 1][0] != 0;
      if (ok) options.dataDir = argv[++i];
    } else if (a == "--later") {
      long minute = 0;
      // "--later 20261208 1030" gives laterMinute 630. A minute such as 1075 fails the `% 100 <
      // 60` test.
      ok = value(&v) && v >= 19000101 && v <= 29991231 && value(&minute) && minute >= 0 &&
           minute <= 2359 && minute % 100 < 60;
      laterDate = static_cast<int32_t>(v);
      laterMinute = static_cast<int>(minute / 100 * 60 + minute % 100);
    } else if (a == "--other-device") {
      // Three arguments must follow and USER must not be empty. DROP and ADD may be empty strings.
      ok = i + 3 < argc && argv[i + 1][0] != 0;
      if (ok) {
        otherUser = argv[++i];
        otherDrop = argv[++i];
        otherAdd = argv[++i];
      }
    } else if (a == "--kline-parts") {
      klineParts = true;
    } else if (a == "--auth") {
      role = 0;
    } else if (a == "--quote") {
      role = 1;
    } else if (a == "--verify") {
      role = 2;
    } else if (a == "--trade") {
      role = 3;
    } else if (a == "--message") {
      role = 4;
    } else if (a == "--pricealert") {
      role = 5;
    } else if (a == "--http") {
      role = 6;
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      ok = false;
    }
    if (ok && role >= 0) {
      // Every port option takes a port from 0 to 65535 read from the next argument.
      ok = value(&v) && v >= 0 && v <= 65535;
      if (ok) options.ports[role] = static_cast<uint16_t>(v);
    }
    // Any bad or unknown option prints the usage and exits with 2 before a server is made.
    if (!ok) {
      Usage();
      return 2;
    }
  }
  if (verbose) foundation::setLogLevel(foundation::LogLevel::Verbose);

  // Installed before the ports are printed: whoever reads them may signal at once.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGUSR1, OnAwaySignal);
  std::signal(SIGUSR2, OnAwaySignal);
  std::signal(SIGHUP, OnLaterSignal);
  std::signal(SIGURG, OnOtherDeviceSignal);
  // Held until the main thread waits for them below, in every thread (the server's threads
  // inherit this mask): the main thread then sleeps until one comes, with none lost between its
  // look at the flags and its wait.
  sigset_t signals, waiting;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGHUP, SIGURG}) sigaddset(&signals, signal);
  // `waiting` gets the mask that was in force before this call, with none of these six signals
  // blocked. sigsuspend installs that mask only while it sleeps, so these signals are delivered
  // only there.
  pthread_sigmask(SIG_BLOCK, &signals, &waiting);
  // The end of the parent stops the server as a terminate signal does (what --data keeps is
  // written); a parent gone before this line was reached (the server then belongs to another
  // process) is seen by its pid, which its starter names.
  if (parent > 1 && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)) return 1;
  // One market a day: a copy kept for a build of the same day and minute would only cost memory.
  testserver::Market::keepBuilt(false);
  auto server = std::make_unique<testserver::TestServer>(options);
  // What a server of these options is told besides them (again after --later's start).
  auto begin = [&](testserver::TestServer& started) {
    // When start fails, main returns 1. The settings that follow are given only to a server that
    // has started.
    if (!started.start()) return false;
    started.setKLineInParts(klineParts);
    if (flood) started.startFlood(floodOptions);
    // With N, the first N - 1 transfers are answered, and the fault is given one request:
    // "--lose-transfer-answer 1" stalls the first transfer.
    if (loseTransferAnswer > 0)
      started.setFaultAfter(testserver::Role::Trade, testserver::RequestKind{146, 41},
                            static_cast<int>(loseTransferAnswer - 1), testserver::Fault::Stall, 1);
    for (const ErrorAnswers& e : errorAnswers)
      started.setFault(e.role, e.kind, testserver::Fault::ErrorReply, e.count,
                       "服务器繁忙，请稍后再试");
    return true;
  };
  if (!begin(*server)) return 1;
  // One "ROLE PORT" line for each role, then the seed and date, flushed so that a script reading
  // stdout sees them at once.
  for (int r = 0; r < testserver::kRoleCount; ++r) {
    auto role = static_cast<testserver::Role>(r);
    std::printf("%s %u\n", testserver::RoleName(role), server->port(role));
  }
  std::printf("seed %llu date %d\n", static_cast<unsigned long long>(options.seed), server->date());
  std::fflush(stdout);
  // Set at the first restart so that SIGHUP has effect only once, because gLater stays 1.
  bool later = false;
  // `away` holds the away state last applied to the server. A difference from gAway means a signal
  // changed it.
  for (int away = 0; !gStop;) {
    if (gLater && !later && laterDate > 0) {
      later = true;
      // The same ports (the client's configuration names them) and the same data folder, which
      // the server stopped writes first.
      for (int r = 0; r < testserver::kRoleCount; ++r)
        options.ports[r] = server->port(static_cast<testserver::Role>(r));
      // Carried over so that the sessions of the old server go on in the new one.
      options.sessions = server->sessions();
      server->stop();
      // The old server is destroyed before the new one is built on its ports.
      server.reset();
      options.date = laterDate;
      options.minute = laterMinute;
      server = std::make_unique<testserver::TestServer>(options);
      if (!begin(*server)) return 1;
      // A server that was away before SIGHUP is away again after the restart.
      if (away) server->setAway(true);
      std::printf("later\n");
      std::fflush(stdout);
      // Checks every flag again without sleeping, so a signal that arrived during the restart is
      // not left waiting.
      continue;
    }
    if (gOtherDevice) {
      gOtherDevice = 0;
      // The edit is made only when --other-device was given, but "other-device" is printed either
      // way.
      if (!otherUser.empty()) server->editAsOtherDevice(otherUser, otherDrop, otherAdd);
      // Said once it holds, for whoever waits for it.
      std::printf("other-device\n");
      std::fflush(stdout);
      continue;
    }
    if (gAway == away) {
      // Returns once a handler has run. The `continue` then checks every flag again, gStop first.
      sigsuspend(&waiting);
      continue;
    }
    away = gAway;
    server->setAway(away != 0);
    // Said once it holds, for whoever waits for it.
    std::printf("%s\n", away ? "away" : "back");
    std::fflush(stdout);
  }
  // Reached only after SIGINT or SIGTERM, including the SIGTERM that prctl sends when the parent
  // ends.
  server->stop();
  return 0;
}
