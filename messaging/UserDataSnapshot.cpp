/*
 * Turns the shared mail into a text snapshot, and parses two such snapshots to judge whether the
 * mail is held again. A separate check reports another user's mail while it is still loaded.
 * RegisterMessagesUserData hands both to ScreenOpener under "mail". Each one reads
 * MessagingSession's shared messages against GetSessionUserName at the time it is called.
 */
#include "messaging/UserDataSnapshot.h"

#include <set>
#include <sstream>

#include "core/CoreState.h"
#include "messaging/MessagingSession.h"
#include "shell/ScreenOpener.h"

namespace {

std::string Named(const std::string& user) {
  return user.empty() ? std::string("the guest") : user;
}

// The ids after "received" and the count after "sent" of a text MessagesUserDataText made.
bool Parse(const std::string& text, std::set<long long>& received, long long& sent) {
  std::istringstream in(text);
  std::string word;
  if (!(in >> word)) return false;
  // Empty mail gives "received; sent 0", so the semicolon sticks to the first word.
  if (word.back() == ';') word.pop_back();  // no message received
  if (word != "received") return false;
  while (in >> word && word != "sent") {
    if (word.back() == ';') word.pop_back();
    // "received 7 9; sent 2" gives the ids {7, 9}, and then 2 is read as sent.
    if (!word.empty()) received.insert(std::stoll(word));
  }
  return static_cast<bool>(in >> sent);
}

}  // namespace

std::string MessagesUserDataText(const SharedMessages& mail, const std::string& login) {
  if (!mail.loaded) return {};
  // A snapshot that is not parsed, so MessagesHeldAgain compares it whole.
  if (mail.savedName != login) return "the mail of " + Named(mail.savedName);
  std::string text = "received";
  for (const auto& message : mail.total) text += " " + std::to_string(message["id"].toInt(0));
  return text + "; sent " + std::to_string(mail.sent.size());
}

bool MessagesHeldAgain(const std::string& held, const std::string& now) {
  std::set<long long> before, after;
  long long sentBefore = 0, sentAfter = 0;
  // Another owner's mail on either side is judged as a whole.
  if (!Parse(held, before, sentBefore) || !Parse(now, after, sentAfter)) return held == now;
  for (long long id : before)
    if (!after.count(id)) return false;
  // New ids may arrive, so {7, 9} followed by {7, 9, 11} passes, while {7} fails.
  return sentAfter >= sentBefore;
}

std::string MessagesOfAnotherUser(const SharedMessages& mail, const std::string& login) {
  // Also empty while the shared mail has no members attached.
  if (!mail.loaded || mail.members.empty() || mail.savedName == login) return {};
  return "the message centre holds " + Named(mail.savedName) + "'s mail (" +
         std::to_string(mail.total.size()) + " received)";
}

void RegisterMessagesUserData() {
  ScreenOpener::addUserDataSnapshot(
      "mail",
      [] {
        return MessagesUserDataText(MessagingSession::shared().messages(), GetSessionUserName());
      },
      MessagesHeldAgain);
  ScreenOpener::addUserDataCheck("mail", [] {
    return MessagesOfAnotherUser(MessagingSession::shared().messages(), GetSessionUserName());
  });
}
