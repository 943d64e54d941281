// A script's virtual clock shared with a test server on the same machine, through a small file
// both map: the client playing the script writes the time it has reached, and a server whose
// answers come late by that clock writes when its next late answer is due. So an answer held
// "ten seconds" is held ten seconds of the script, however fast the script plays, and the script
// waits at that moment until the answer is there.
#pragma once

#include <cstdint>
#include <string>

namespace foundation {

class ScriptClock {
 public:
  // The environment variable that names the file (set by the scripts that start both).
  static constexpr const char* kEnvironment = "VERDAN_SCRIPT_CLOCK";
  // Nothing due (written by a server that keeps time by the file).
  static constexpr double kNothingDue = -1;

  ScriptClock() = default;
  ScriptClock(const ScriptClock&) = delete;
  ScriptClock& operator=(const ScriptClock&) = delete;
  ~ScriptClock();

  // Maps the file (made when missing). False, with an error line, when it cannot.
  bool open(const std::string& path);
  // The file the environment names, when it names one.
  bool openFromEnvironment();
  bool isOpen() const { return slots_ != nullptr; }

  // The time the script has reached (0: none yet).
  void setNow(double now);
  double now() const;
  // When the server's next late answer is due, on the script's time: kNothingDue when none is
  // held; 0 while no server keeps time by the file.
  void setDue(double due);
  double due() const;
  // The bytes of requests the server has read and handled (a late answer held, its due written):
  // while the client has sent more, a request is still on its way, and the script's clock must
  // not run past the moment its answer will be due.
  void setReceived(uint64_t bytes);
  uint64_t received() const;
  // The bytes the server has written to the clients (answers and pushes): while the client has
  // read fewer, an answer is on its way back.
  void setSent(uint64_t bytes);
  uint64_t sent() const;

 private:
  // [0] the script's time, [1] the server's next due, [2] received, [3] sent
  uint64_t* slots_ = nullptr;
};

}  // namespace foundation
