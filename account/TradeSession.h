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

#include <cstdint>
#include <optional>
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

// A transfer sent whose answer never came (the trade server went silent after it): it may have
// been carried out or not. It is kept, for the trade account it was sent on, until the figures
// asked once the trade server answers again tell what became of it, or the session ends.
struct UnsettledTransfer {
  std::string user;          // the session user
  std::string tradeAccount;  // the trade login's account
  int type = 0;              // the transfer screen's type: 0 in, 1 out
  int64_t cents = 0;         // the amount, 1/100
  std::string bank, currency;
  // The fund account the transfer names and, when it was on the page shown, its asset record
  // (its index among all records, -1 unknown) and the available funds it showed before (1/100).
  std::string fundAccount;
  int record = -1;
  int64_t availableBefore = 0;
};
// The transfer of unknown outcome of the session in force, if any; reset by EndTradeLogin.
std::optional<UnsettledTransfer>& PendingUnsettledTransfer();
