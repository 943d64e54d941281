// What the receive callbacks do with the answers of the login chain (main type 144): the
// authentication and quote login answers, the relogin answer and forced logout of the quote
// server, the SMS-code and phone-login answers. They run on the network thread; whatever
// touches the stored watch list, screens or timers is queued on the main thread in order, ahead
// of any post that follows.
#pragma once

#include <cstdint>

class MDBF;

// A login of the chain (the authentication or the quote login) refused with a text for the user:
// the text is shown here (tag kAlertTagServerText) and no "login" is posted, so the screen whose
// login it was hears this (main thread, no object, no userInfo) and ends its wait without a
// second message.
inline constexpr char kLoginRefusedWithTextNotification[] = "login_refused_text";
// A login of the chain was answered and the chain goes on (the authentication answer is not
// posted as "login"): posted on the main thread (no object, no userInfo), so that a screen
// waiting for the chain's end gives it its whole wait again from here.
inline constexpr char kLoginChainAnsweredNotification[] = "login_chain_answered";

// Server lists (field 36) rebuilt and "save.cfg" saved; device string (field 71).
void doInitAfterRZLogin(MDBF* m);
// Upgrade prompt (28, 46), rights (35), QSID (58), message user type (70), then the index
// snapshot request.
// `relogin`: the answer is the session's own relogin on a reopened connection.
void doInitAfterHQLogin(MDBF* m, bool relogin = false);

// Each takes a 9020-byte receive record and returns true when the record is still to be posted
// as "login".
bool HandleRZLoginAnswer(const uint8_t* record);
bool HandleHQLoginAnswer(const uint8_t* record);
void HandleReloginAnswer(const uint8_t* record);
void HandleForcedLogout(const uint8_t* record);
void HandleSmsCodeAnswer(const uint8_t* record);
void HandlePhoneLoginAnswer(const uint8_t* record);
