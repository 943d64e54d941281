// The price-alert menu "价格提醒": each appearance asks whether the user holds the price-alert
// permission. With it, "提醒消息" opens the received alerts and "设置更改" the settings list;
// without it, one row "权限申请" applies for it and shows the server's answer. Until the server
// has said which, the menu offers neither: the waiting box shows while the query is under way,
// and a failed query leaves one row that asks again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "alerts/PriceAlertPage.h"

class PriceNotification : public PriceAlertScreen {
 public:
  static constexpr uint8_t kPageId = 50;
  static constexpr int kApplyAlertTag = 103;
  static constexpr int kLoginAlertTag = 1020;
  enum Slot { kSlotQuery = 0, kSlotApply = 1 };
  static constexpr char kQueryFailedText[] = "权限查询失败，点击重试";
  static constexpr char kApplyText[] =
      "您正在申请Trevane价格提醒权限，继续将发信给您的客户经理，返回请取消 \n"
      "注:同时包含自定义价格提醒权限";

  void queryAuthority();
  // A login ended (another session, or the same one back): the permission is asked again.
  void loginEnded();
  void applyAuthority();
  void recvmsg(const foundation::Notification& notification) override;

  bool havePriceNotification() const { return _bHavePriceNotification; }
  // The server has told whether the permission is held (now or at an earlier query).
  bool permissionKnown() const { return rightKnown_; }
  // The last query failed (an error answer, no answer in time): the menu offers asking again.
  bool queryFailed() const { return queryFailed_; }
  void handleTimeoutRequest() override;
  int32_t requestCode(Slot slot) const { return awaitedCode(slot); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSectionsInTableView(ui::TableView& table) override;
  int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& table, const ui::IndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return false;
  }

  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

 protected:
  void askAgain(int slot) override;

 private:
  // Takes the stored permission: 1 held, 255 not told yet, anything else not held.
  void readStoredRight();
  // What the menu offers: the rows by the permission, or the asking again after a failure.
  enum class Menu { Waiting, Failed, Apply, Functions };
  Menu menu() const;

  bool _bHavePriceNotification = false;
  bool rightKnown_ = false;
  bool queryFailed_ = false;
};
