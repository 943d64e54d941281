// The index ticker's snapshot (Request_DP), asked at every quote login: the ticker shows its
// figures for as long as the client runs, on a standing market or after the close with no push
// to mend them, so the snapshot is asked again until it is answered: after an error answer
// (a short back-off) and when no answer came within the time-out (a stalled server, a
// connection that dropped). A new login's snapshot replaces the one under way.
#pragma once

#include <cstdint>

struct PacketHeader;

struct IndexSnapshotTiming {
  double timeout = 6;       // no answer this long: asked again
  double firstRetry = 1;    // after an error answer
  double longestRetry = 8;  // the back-off doubles up to this
};

// The snapshot with that code went out (any thread): its answer is awaited.
void IndexSnapshot_Sent(uint16_t code);
// An answer or push of child type 23 read on the quote connection (any thread).
void IndexSnapshot_Reply(const PacketHeader& header);
// No snapshot is awaited any more (the session ended); nothing is asked again.
void IndexSnapshot_Forget();
// The snapshot asked last was answered (or none was asked).
bool IndexSnapshot_Answered();
// Times the snapshot was asked again by itself.
int IndexSnapshot_Renewals();
void IndexSnapshot_SetTiming(const IndexSnapshotTiming& timing);
