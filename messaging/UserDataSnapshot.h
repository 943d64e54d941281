// The message centre's part of the switch-users walk's judge (ScreenOpener's invariant "user
// data"): the mail the client holds for the login user, and a check that no message centre holds
// another user's mail (its lists and the tab's unread count come from it). Main thread.
#pragma once

#include <string>

struct SharedMessages;

// "received 1003 1002 ...; sent 2" of the mail loaded for `login`; "" while none is loaded (a
// centre loads it when it first shows); "the mail of NAME" when what is loaded is another user's.
std::string MessagesUserDataText(const SharedMessages& mail, const std::string& login);
// Mail held again: the same owner, every received message held before still there and no fewer
// sent ones (mail arrives while the user is away; only the user removes it).
bool MessagesHeldAgain(const std::string& held, const std::string& now);
// While a centre is attached: empty when the loaded mail is the login user's, else what it holds.
std::string MessagesOfAnotherUser(const SharedMessages& mail, const std::string& login);
// Registers both with ScreenOpener (the walk's judge) for the shared mail of MessagingSession.
void RegisterMessagesUserData();
