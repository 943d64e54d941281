/*
 * Maps a small file shared with another process as three 64-bit slots and reads and writes each
 * slot atomically. Doubles are stored as their bit patterns through std::atomic_ref, with release
 * stores and acquire loads, so a reader never sees half of a value. Once a mapping exists, open()
 * keeps it until destruction. With nothing mapped, every setter does nothing and every getter
 * returns 0.
 */
#include "platform/foundation/ScriptClock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Log.h"

namespace foundation {

namespace {

// Three 8-byte slots, 24 bytes in all. This is both the size the file is grown to and the length
// of the mapping.
constexpr size_t kScriptClockBytes = 3 * sizeof(uint64_t);

double LoadSlot(uint64_t* slot) {
  // bit_cast lets a double use the same atomic 64-bit load as the byte counter. The value is never
  // converted, only reinterpreted.
  return std::bit_cast<double>(std::atomic_ref<uint64_t>(*slot).load(std::memory_order_acquire));
}

void StoreSlot(uint64_t* slot, double value) {
  std::atomic_ref<uint64_t>(*slot).store(std::bit_cast<uint64_t>(value), std::memory_order_release);
}

}  // namespace

ScriptClock::~ScriptClock() {
  if (slots_) munmap(slots_, kScriptClockBytes);
}

bool ScriptClock::open(const std::string& path) {
  // A second call keeps the first mapping and ignores `path`.
  if (slots_) return true;
  // O_CREAT lets whichever side starts first make the file. Mode 0600 limits it to the owning
  // user.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    logError("!!!!!!!script clock %s: cannot open (%s)", path.c_str(), std::strerror(errno));
    return false;
  }
  // Both sides may make it: growing a file to its size leaves what the other wrote.
  struct stat st {};
  // The file is grown only when fstat shows it is shorter, so a file the other side already sized
  // and wrote is left as it is.
  const bool sized = fstat(fd, &st) == 0 &&
                     (st.st_size >= static_cast<off_t>(kScriptClockBytes) ||
                      ftruncate(fd, static_cast<off_t>(kScriptClockBytes)) == 0);
  void* map = sized ? mmap(nullptr, kScriptClockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                    : MAP_FAILED;
  // errno is kept before close(), which may overwrite it. After a failed fstat or ftruncate it
  // holds that call's error.
  const int error = errno;
  ::close(fd);
  if (map == MAP_FAILED) {
    logError("!!!!!!!script clock %s: cannot map (%s)", path.c_str(), std::strerror(error));
    return false;
  }
  // Closing the fd does not end the mapping, which lives until the destructor unmaps it.
  slots_ = static_cast<uint64_t*>(map);
  return true;
}

bool ScriptClock::openFromEnvironment() {
  const char* path = std::getenv(kEnvironment);
  // An unset or empty variable means no file, and open() is not called.
  return path && *path && open(path);
}

void ScriptClock::setNow(double now) {
  if (slots_) StoreSlot(&slots_[0], now);
}

double ScriptClock::now() const {
  return slots_ ? LoadSlot(&slots_[0]) : 0;
}

void ScriptClock::setDue(double due) {
  if (slots_) StoreSlot(&slots_[1], due);
}

double ScriptClock::due() const {
  return slots_ ? LoadSlot(&slots_[1]) : 0;
}

void ScriptClock::setBytesRead(uint64_t bytes) {
  if (slots_) std::atomic_ref<uint64_t>(slots_[2]).store(bytes, std::memory_order_release);
}

uint64_t ScriptClock::bytesRead() const {
  return slots_ ? std::atomic_ref<uint64_t>(slots_[2]).load(std::memory_order_acquire) : 0;
}

}  // namespace foundation
