// The index ticker's snapshot (Request_DP), asked at every quote login: the ticker shows its
// figures for as long as the client runs, on a standing market or after the close with no push
// to mend them, so the snapshot is asked again until it is answered: after an error answer
// (a short back-off) and when no answer came within the time-out (a stalled server, a
// connection that dropped). A new login's snapshot replaces the one under way.
// As every request that asks again by itself: a server that answers, only late, is given longer
// after each ask that lapsed unanswered (the time-out grows up to a bound, and is back to the first
// once an answer came), and the answer to any earlier ask still on its way is taken, for every
// ask is the same question (the same three indices). With a fixed time-out below the server's
// lateness each ask was replaced before its answer came: the ticker was asked for without end.
#pragma once

#include <cstdint>

struct PacketHeader;

struct IndexSnapshotTiming {
  double timeout = 6;       // no answer this long: asked again
  double firstRetry = 1;    // after an error answer
  double longestRetry = 8;  // the back-off doubles up to this
  double timeoutGrowth = 1.5;  // the time-out after an ask that lapsed unanswered, times this
  double longestTimeout = 60;  // up to this
};

// Codes of earlier asks whose answers are still taken: a server later than this many asks is
// not waited for.
inline constexpr int kIndexSnapshotEarlierKept = 24;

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
// The time-out of the ask under way, seconds (it grows with each ask that lapsed unanswered).
double IndexSnapshot_Timeout();
// The codes of earlier asks still taken.
int IndexSnapshot_EarlierCodes();
void IndexSnapshot_SetTiming(const IndexSnapshotTiming& timing);
