// The trade login of this run: the fund account and trade password the trade server accepted,
// on the trade connection it accepted them on, for the user logged in then. Another trade
// connection (the old one dropped or was reset) or another user has no trade login: the trade
// screen asks for it again rather than send requests the server refuses.
//
// The trade data the screens show (the fund account, the bank accounts, the balances) are the
// session user's. When that session ends (a logout, another user's login accepted, the session
// refused or lost), the trade login ends with it and kTradeSessionEndedNotification is posted on
// the main thread: every screen that shows trade data empties itself (and the transfer screens
// close), so that nothing of the account is left for the next user to see.
#pragma once

#include <string>

inline constexpr char kTradeSessionEndedNotification[] = "TradeSessionEnded";

bool IsTradeLoggedIn();
// The account of the trade login ("" without one).
std::string TradeLoginAccount();
// The login the server accepted: the session object's account and trade password carry it in
// every trade request from now on.
void NoteTradeLogin(const std::string& account, const std::string& password);
// No trade login any more (a refused login): the session object forgets it too.
void ForgetTradeLogin();
// The user's session ends (a logout, a guest session in its place): the trade login ends with
// it, here and on the trade server, which forgets it with its connection; the trade channel, the
// session object's trade texts and tables are emptied, and the screens are told
// (kTradeSessionEndedNotification).
void EndTradeLogin();
// A screen shows (or is about to show) trade data of the session in force: from now on the
// session's end is followed and ends the trade data too. Main thread.
void NoteTradeDataShown();
