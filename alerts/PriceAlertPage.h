// What the price-alert screens share: a table, the waiting component over it, the requests they
// wait for and the "PriceNotification" observer that feeds recvmsg. PriceAlertPage is the list
// pages ("提醒消息", "设置更改"): a plain table, observed while the page shows, the list asked for
// on each appearance.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/PendingRequests.h"
#include "core/ReceiveRecord.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WhileAlive.h"
#include "widgets/AlertView.h"
#include "widgets/RequestWaiter.h"

// Reads a posted price-alert packet for page pageId into reply; false for anything else.
bool ReadPriceAlertReply(const foundation::Notification& notification, uint8_t pageId,
                         ReceiveRecordView& reply);
// Shows the error text of an error reply.
void ShowReplyError(const ReceiveRecordView& reply);
// A request got no answer in time: the box goes, the price-alert connection is closed and the
// user told. The code stays awaited, so a late reply is still taken. A request (code) still
// waiting for the connection is taken out of its queue: told as failed, it never goes out later
// (a delete the user saw fail would otherwise be carried out when the connection is back).
void PriceAlertRequestTimedOut(RequestWaiter& waiter, uint16_t code = 0);
// A bar item "title" in a tool bar, as the navigation bar shows it; the button itself goes to
// *inner when asked for.
std::shared_ptr<ui::BarButtonItem> PriceAlertToolBarItem(const std::string& title,
                                                         std::function<void()> action,
                                                         std::shared_ptr<ui::BarButtonItem>* inner);

// The session (QSID) each price-alert request of a screen went out under. After a server restart
// the quote connection's relogin renews the session, and what was asked under it before may be
// refused ("登录已失效", the server forgot it); that refusal is held until the relogin is
// answered. Once the relogin is accepted it says nothing of the session in force: the screen
// asks again, quietly, under the waiting box still shown. A refusal of the session in force (no
// relogin since the request went) is shown as before.
class RenewedSessionRequests {
 public:
  // The request with that code goes out under the session in force.
  void sent(uint16_t code);
  // `reply` is an error answer the waiter takes. When it refuses a request sent under a session
  // renewed since, while a user's session is in force, `askAgain` sends the request again (its
  // begin finds asking() true and the box kept, its time-out started again) and the answer is
  // dealt with: true. When askAgain sent nothing (no settled session), the box goes.
  bool askedAgain(const ReceiveRecordView& reply, RequestWaiter& waiter,
                  const std::function<void()>& askAgain);
  // askAgain is running: the request goes out under the box already shown.
  bool asking() const { return asking_; }

 private:
  // The last few requests (a screen awaits at most a few at once); one pushed out is judged as
  // before: its refusal is shown.
  std::array<std::pair<uint16_t, std::string>, 8> sent_{};
  size_t next_ = 0;
  int sentCount_ = 0;
  bool asking_ = false;
};

class PriceAlertScreen : public ui::ViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public AlertViewDelegate,
                         public ui::AlertViewDelegate {
 public:
  ~PriceAlertScreen() override;

  virtual void recvmsg(const foundation::Notification& notification) = 0;

  ui::TableView* tableView() const { return _tableView.get(); }
  ::AlertView* waitingBox() const { return waiter_.box(); }

  void handleTimeoutRequest() override;

 protected:
  PriceAlertScreen() = default;

  // Adds the (hidden) waiting box to the view, its top at `top`.
  void addWaitingBox(double top);
  // Shows the waiting box for a new request; false while one is still under way (true when the
  // request is asked again under the box shown, see RenewedSessionRequests).
  bool beginRequest();
  // Sends the request of the slot again: its refusal was of a session renewed since.
  virtual void askAgain(int slot) = 0;
  // An error answer the waiter takes that refuses a request of a session renewed since: the
  // request was asked again, and nothing is to be shown.
  bool askedAgainForRenewedSession(const ReceiveRecordView& reply);
  // Reads a price-alert packet for page pageId that answers the request the waiting box waits
  // for, and hides the box at its last packet. An error reply is shown here. A reply that comes
  // after its request's time-out (or failure) was shown is not taken. True means the reply is
  // the caller's to handle.
  bool takeReply(const foundation::Notification& notification, uint8_t pageId,
                 ReceiveRecordView& reply);
  // Shows the server's answer text of a reply.
  void showAnswer(const ReceiveRecordView& reply);

  // A new request for the page's slot; a reply to the slot's earlier code is no longer taken.
  // The waiting box waits for it too.
  uint16_t sendFor(int slot) {
    const uint16_t code = pending_.renew(GlobalDataRequest(), slot);
    waiter_.expect(code);
    lastSent_ = code;
    sessions_.sent(code);
    return code;
  }
  // The reply's code is the one the slot waits for.
  bool answers(const ReceiveRecordView& reply, int slot) const {
    const int* awaited = pending_.find(reply.requestCode());
    return awaited && *awaited == slot;
  }
  void answered(int slot) { pending_.forget(slot); }
  // No answer is awaited any more: late ones are not taken.
  void clearAwaited() { pending_.clear(); }
  // The code the slot waits for, or -1.
  int32_t awaitedCode(int slot) const {
    const uint16_t code = pending_.codeOf(slot);
    return code ? code : -1;
  }

  // A bar item "title" in a tool bar, as the navigation bar shows it; the button itself goes to
  // *inner when asked for.
  template <class Page>
  std::shared_ptr<ui::BarButtonItem> barItem(const std::string& title, void (Page::*action)(),
                                             std::shared_ptr<ui::BarButtonItem>* inner = nullptr) {
    return PriceAlertToolBarItem(title, ui::WhileAlive(this->template weakAs<Page>(), action),
                                 inner);
  }

  void addLoginObserver();
  void removeLoginObserver();

  std::shared_ptr<ui::TableView> _tableView;
  RequestWaiter waiter_;

 private:
  PendingRequests<int> pending_;
  RenewedSessionRequests sessions_;
  uint16_t lastSent_ = 0;  // the request the waiting box stands for
  bool observing_ = false;
};

class PriceAlertPage : public PriceAlertScreen {
 public:
  ~PriceAlertPage() override;

  virtual void requestList() = 0;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // The login in force changed ("relogin"): rows asked under another login are the other user's
  // and go, with the requests still awaited for them; a page on view asks again at once, one out
  // of view when it next appears.
  void loginChanged();

 protected:
  PriceAlertPage() = default;

  // Adds the table and the (hidden) waiting box to the view.
  void addTableAndWaitingBox();
  // Empties the page's rows (the table reloaded).
  virtual void forgetRows() = 0;

 private:
  // Drops the rows and awaited answers of a login no longer in force; true when it did.
  bool forgetAnotherLogin();

  std::string rowsUser_;  // the login the rows were asked under
};
