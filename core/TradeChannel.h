// The trade channel's key and the connection it belongs to. The trade server keeps the session
// key, and the trade login made under it, per connection: a new connection knows request key 2
// only and must hear the key exchange (146/0) before anything else. So a key is good on the
// connection it was agreed on alone, and what was queued for a connection that went is never
// sent on the next one (the server could not read it and would close the new connection, the
// exchange queued behind it lost with it).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/Socket.h"

class CSocket;
struct ReceiveRecordView;

// --- Main thread (the request builders and the screens) ---
// A key exchange with that request code was queued: no key is agreed until its answer.
void NoteTradeExchangeQueued(uint16_t code);
// An exchange's answer set the key: it is agreed on the trade connection that is up now.
void NoteTradeKeyAgreed();
// The key in force was agreed on the trade connection that is up now (a connection dropped,
// closed or replaced took its key with it).
bool IsTradeKeyAgreed();
// The exchange with that code can still be answered: it waits in the trade queue, or went out
// on the connection that is up now.
bool IsTradeExchangeUnderWay(uint16_t code);
// Nothing agreed and no exchange under way (the channel was reset).
void ForgetTradeChannel();
// Before a trade request is built: when the key in force was agreed on a trade connection that is
// no longer up, the key went with it. Request key 2 is put back (what the next connection reads,
// so the server can answer the request, if only that it has no trade login) and true returned.
bool DropTheKeyOfAClosedConnection();

// --- The trade connection (network thread) ---
// An answer read on the trade connection, before it is posted: the answer to the exchange under
// way sets the key at once, on the connection it came on. Until it is in force nothing that
// follows on the line can be read, and it must be in force whether or not the screen that asked
// still listens (one out of sight does not; the next login then finds the key agreed).
void TakeTradeAnswer(const ReceiveRecordView& answer);
// A new trade connection is up: when a key exchange is queued, only the last one and what was
// queued after it may go out on it (the exchange must come first, and the answers to what waited
// before it would come under a key the client no longer holds). What waited before it is
// withdrawn, and each withdrawn request is answered under "money" with a record of status
// kReceiveStatusConnectFailed and the request's header, so that whoever waits for it hears at
// once. Returns the requests withdrawn.
int OpenFreshTradeConnection(CSocket& connection);
// A turn is about to go out on `socket` (packets of `lengths`, from byte `from` of `turn`): the
// key exchanges in it go on that connection.
void NoteTradeTurnSending(const net::SocketPtr& socket, const std::vector<uint8_t>& turn,
                          size_t from, const std::vector<int>& lengths);
