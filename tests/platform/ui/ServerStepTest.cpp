// A script's server steps: the step that stalls the script's server ends only once no thread of
// the server can answer any more, and the steps that send it away and back only once it has said
// so, however long the server takes to; the next step then meets the server as the script says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Runner.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A process of the test's own with its output in a file, ended and reaped at the end; the
// script's server while it lives (VERDAN_TEST_SERVER_PID, put back afterwards).
class ScriptServer {
 public:
  ScriptServer(std::vector<std::string> argv, const std::string& ready)
      : dir_(fs::temp_directory_path() / ("verdan-server-step-" + std::to_string(getpid()))),
        out_(dir_ / "server.out") {
    fs::create_directories(dir_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    started_ = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (const char* before = std::getenv("VERDAN_TEST_SERVER_PID")) before_ = before;
    setenv("VERDAN_TEST_SERVER_PID", std::to_string(pid_).c_str(), 1);
    // It is ready once it says so (a program starting on a loaded machine: bounded, not timed).
    for (int i = 0; started_ && i < 3000 && !said(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    started_ = started_ && said(ready);
  }
  ~ScriptServer() {
    if (pid_ > 0) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (before_)
      setenv("VERDAN_TEST_SERVER_PID", before_->c_str(), 1);
    else
      unsetenv("VERDAN_TEST_SERVER_PID");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  bool started() const { return started_; }
  // The last line of its output starts with `text`.
  bool said(const std::string& text) const {
    std::ifstream in(out_);
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;
    return last.rfind(text, 0) == 0 && !last.empty();
  }
  // The states of its threads (R, S, T...) as the system reads them now.
  std::string threadStates() const {
    std::string states;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size()) states += line[close + 2];
    }
    return states;
  }

 private:
  fs::path dir_, out_;
  pid_t pid_ = -1;
  bool started_ = false;
  std::optional<std::string> before_;
};

// The real test server: several threads, any of which may answer until it has stopped.
TEST(ServerStep, AStallEndsOnceEveryThreadOfTheServerHasStopped) {
  const std::string path = std::string(VERDAN_BINARY_DIR) + "/testserver/verdan-testserver";
  if (access(path.c_str(), X_OK) != 0) GTEST_SKIP() << "not built: " << path;
  // (it ends with the test, however the test ends)
  ScriptServer server({path, "--ephemeral", "--step", "0", "--seed", "3", "--with-parent",
                       std::to_string(getpid())},
                      "seed");
  ASSERT_TRUE(server.started());
  ASSERT_GT(server.threadStates().size(), 1u);
  // Stalled and resumed again and again: each stall step ends with every thread stopped.
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ui::playServerStep("stall"));
    EXPECT_TRUE(ui::scriptServerAway());
    const std::string states = server.threadStates();
    EXPECT_EQ(states.find_first_not_of("tT"), std::string::npos) << states;
    ASSERT_TRUE(ui::playServerStep("resume"));
    EXPECT_FALSE(ui::scriptServerAway());
  }
}

// A server slow to take its signal (a fifth of a second, as on a loaded machine): away and back
// end only once it has said so.
TEST(ServerStep, AwayAndBackEndOnceTheServerSaysSo) {
  ScriptServer server({"/bin/sh", "-c",
                       "trap 'sleep 0.2; echo away' USR1; trap 'sleep 0.2; echo back' USR2; "
                       "echo ready; while :; do sleep 0.01; done"},
                      "ready");
  ASSERT_TRUE(server.started());
  for (const char* word : {"away", "back", "away", "back"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(ui::playServerStep(word));
    EXPECT_TRUE(server.said(word));
    EXPECT_EQ(ui::scriptServerAway(), std::string(word) == "away");
  }
}

}  // namespace
