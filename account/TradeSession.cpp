#include "account/TradeSession.h"

#include <memory>
#include <optional>

#include "core/CDataCenter.h"
#include "core/CSocket.h"
#include "core/CoreState.h"
#include "core/NetworkThreads.h"
#include "core/SessionState.h"
#include "core/TradeChannel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

struct TradeLogin {
  std::weak_ptr<net::Socket> connection;
  std::string user;  // the application's user at the trade login
  bool made = false;
};

TradeLogin& Login() {
  static TradeLogin login;
  return login;
}

// The session user whose trade data may be on show ("" the guest); none while there is none.
std::optional<std::string>& DataOwner() {
  static std::optional<std::string> owner;
  return owner;
}

char g_sessionFollower = 0;  // owner of the session observer

void SessionMayHaveEnded(const foundation::Notification&) {
  const std::optional<std::string>& owner = DataOwner();
  if (!owner) return;
  const SessionSnapshot& session = ToldSession();
  // The quote connection going or coming back ends nothing; the session's user leaving does.
  if (session.loggedIn && session.user == *owner) return;
  foundation::logInfo("trade: the session of %s ended, its trade data goes",
                      owner->empty() ? "the guest" : owner->c_str());
  EndTradeLogin();
}

void FollowSession(const std::string& owner) {
  DataOwner() = owner;
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.removeObserversOf(&g_sessionFollower);
  center.addObserver(&g_sessionFollower, kSessionChangedNotification, SessionMayHaveEnded);
}

}  // namespace

bool IsTradeLoggedIn() {
  const TradeLogin& login = Login();
  if (!login.made || GetDataCenter().GetAccount().empty()) return false;
  const net::SocketPtr now = GetCoreSocket(CoreConnection::Trade).GetCFSocket();
  return now && now == login.connection.lock() && login.user == GetLoginUserName();
}

std::string TradeLoginAccount() {
  return IsTradeLoggedIn() ? GetDataCenter().GetAccount() : std::string();
}

void NoteTradeLogin(const std::string& account, const std::string& password) {
  TradeLogin& login = Login();
  login.connection = GetCoreSocket(CoreConnection::Trade).GetCFSocket();
  login.user = GetLoginUserName();
  login.made = true;
  GetDataCenter().SetAccount(account.c_str());
  GetDataCenter().SetAssetPassword(password.c_str());
  FollowSession(GetSessionUserName());
}

void ForgetTradeLogin() {
  Login() = TradeLogin{};
  GetDataCenter().SetAccount("");
  GetDataCenter().SetAssetPassword("");
}

void EndTradeLogin() {
  ForgetTradeLogin();
  // The connection, its queue and its key go (the server forgets the login with the
  // connection), and the replies kept of the account with them.
  GetDataCenter().Reset();
  for (int n = 1; n <= 5; ++n)
    if (MDBF* table = GetDataCenter().GetTable(n)) table->Clear();
  ForgetTradeChannel();
  DataOwner().reset();
  PendingUnsettledTransfer().reset();
  foundation::NotificationCenter::defaultCenter().removeObserversOf(&g_sessionFollower);
  foundation::NotificationCenter::defaultCenter().post(kTradeSessionEndedNotification);
}

void NoteTradeDataShown() {
  // Data of a session that ended unnoticed (its end was not followed) goes before the new one's.
  if (DataOwner() && *DataOwner() != GetSessionUserName()) EndTradeLogin();
  FollowSession(GetSessionUserName());
}

std::optional<UnsettledTransfer>& PendingUnsettledTransfer() {
  static std::optional<UnsettledTransfer> transfer;
  return transfer;
}
