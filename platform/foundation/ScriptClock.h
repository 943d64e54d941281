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
  // The bytes the server has read of its connections (all but the web role's), counted once
  // what they asked is held: a script that has sent more has a request the server has not seen
  // yet, whose lateness would count from a later moment than it was asked at.
  void setBytesRead(uint64_t bytes);
  uint64_t bytesRead() const;

 private:
  uint64_t* slots_ = nullptr;  // [0] the script's time, [1] the server's next due, [2] bytes read
};

}  // namespace foundation
