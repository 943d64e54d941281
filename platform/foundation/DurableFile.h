// Durable whole-file replacement for every store that saves files: the bytes go to a temporary
// file of a name no other saver uses, which is synced, closed and renamed over the old file; then
// the folder is synced so the rename itself survives a power cut. Any failed step leaves the old
// file whole, removes the temporary file and reports failure. What the client saves is its
// user's (messages, settings, the watch list, the search history, secrets): readable by the
// owner only, whoever made the folder it lands in.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

struct AtomicWriteOptions {
  // Missing parent folders are made first (the owner's only, for an owner-only file); otherwise
  // a missing folder fails the save.
  bool createFolders = true;
  // Permission bits of the new file. The default 0600 makes the file readable by its owner only
  // from its first byte on, whatever the umask and the mode of the file it replaces.
  unsigned mode = 0600;
};

// False (and logged) when any step failed; the file at `path` then holds what it held before.
// A failure is also reported (reportSaveFailure).
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         AtomicWriteOptions options = {});

// The name beside `path` where keepAside puts what a file held that was read only in part.
std::string asideName(const std::string& path);
// Before a file that did not read whole is written over, what it holds is kept under
// asideName(path) (replacing an older copy there): the rewrite then holds what read whole, the
// copy the rest. True when the copy is in place, or when there is no file at `path`; false (and
// logged) when it could not be made: the file must not be written over then.
bool keepAside(const std::string& path);

// The steps of a save, for tests that need a step to fail as a full disk or a read-only folder
// would make it fail.
enum class AtomicWriteStep { None, Create, Write, Sync, Close, Rename, SyncFolder };
// Every later save fails at `step` with `error` (an errno value) until reset with
// AtomicWriteStep::None.
void setAtomicWriteFault(AtomicWriteStep step, int error);

// Posted on the main thread when a save of a file fails and its last save did not (the first
// failure, or the first after a success), so the user hears of a file once however often it is
// retried. userInfo: {"path": the file's path}. Whoever tells the user observes it; this layer
// only reports.
inline constexpr char kSaveFailedNotification[] = "FileSaveFailed";
// Reports a failed save of `path` (writeFileAtomically does; a saver that fails before it writes,
// such as an unserialisable list, calls it itself).
void reportSaveFailure(const std::string& path);
// A save of `path` succeeded: its next failure is reported again.
void reportSaveSuccess(const std::string& path);

}  // namespace foundation
