// The bank-securities transfer screen (type 0 bank to securities, 1 securities to bank, 2 bank
// balance) with its paged asset table, and the transfer notes screen. Trade answers arrive as
// "money"; each kind is taken only under the request code kept for it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountUi.h"
#include "account/BankAnswers.h"
#include "account/TradeSession.h"
#include "core/MDBF.h"
#include "core/ReceiveRecord.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "widgets/AlertView.h"
#include "widgets/ArPickerView.h"
#include "widgets/RenewingRequest.h"
#include "widgets/RequestWaiter.h"
#include "widgets/ScreenParts.h"
#include "widgets/UICustomTableBaseController.h"

inline constexpr char kTransferConfigFile[] = "transfer_query.ini";
inline constexpr int kTransferConfigSection = 46;
inline constexpr int kTransferConfirmTag = 101;
inline constexpr char kTransferNotesTitle[] = "转账业务说明";
// Over the asset table while the figures after a transfer have not come yet.
inline constexpr char kFiguresNotRenewedText[] = "资金数据尚未更新，正在重新查询…";
// A transfer whose answer never came may have been carried out: it is not told as failed, and
// what became of it is told once the trade server answers again.
inline constexpr char kTransferUnknownTitle[] = "转账结果未知";
inline constexpr char kTransferUnknownText[] =
    "转账请求已送出，但未收到答复，这笔转账可能已经完成。请勿重复转账：资金数据再次查询后将告知这笔"
    "转账的结果。";
inline constexpr char kTransferDoneTitle[] = "转账已完成";
inline constexpr char kTransferNotDoneTitle[] = "转账未完成";

class UIHKTransferViewController : public UICustomTableBaseController,
                                   public DropDownListDelegate,
                                   public ::AlertViewDelegate,
                                   public ui::AlertViewDelegate,
                                   public ReturnClosesKeyboard {
 public:
  enum Request { kBankInfo = 0, kTransfer, kBalance, kAssets, kCanTransfer };

  UIHKTransferViewController();
  ~UIHKTransferViewController() override;

  void setTransferType(int type) { m_transferType = type; }
  int transferType() const { return m_transferType; }
  // Reads the asset table's layout (section "f_46" of the bundle's "transfer_query.ini").
  bool readTransferTableConfig();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void DataRefresh();
  // After a transfer was taken: the table and the transferable amount are asked again in the
  // background, without the waiting box, again and again until they come; meanwhile the table
  // says its figures are from before. The first answer of any round to each is taken, and the
  // two are shown together once both came, so the form never shows a figure from before the
  // transfer beside one from after it.
  void renewAfterTransfer();
  void requestAssetInfo(int start = 0);
  void requestBankInfo();
  void requestCanTransferInfo();
  void transferButton();
  void doTransfer();
  void resetButton() { resetContent(); }
  void resetContent();
  void recvmsg(const foundation::Notification& notification);
  // The session whose trade data the screen shows ended: the screen empties itself and leaves
  // its navigation stack, from wherever it stands in it.
  void tradeSessionEnded();
  void parseBankInfo(MDBF& table);
  void adjustPosition(int32_t flag);

  // Asks the fund account's record of a transfer of unknown outcome of this trade login, to tell
  // what became of it.
  void settleUnknownTransfer();

  void listSelValueChanged(int index, UIDropDownList& list) override;
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
  void handleTimeoutRequest() override;
  bool textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                              const std::string& text) override;
  void textFieldDidBeginEditing(ui::TextField& field) override;
  void tableTableViewReloadDataWithStatus(Table_TableView& view, int status) override;
  void updateTableViewStatus() override;

  // --- For tests ---
  UIDropDownList* bankList() const { return m_pCtrlBankSel.get(); }
  UIDropDownList* currencyList() const { return m_pCtrlMoneySel.get(); }
  UIDropDownList* accountList() const { return m_pCtrlBankAccountSel.get(); }
  ui::TextField* amountField() const { return m_pEditMoney.get(); }
  ui::TextField* bankPasswordField() const { return m_pEditBankPWD.get(); }
  ui::TextField* assetPasswordField() const { return m_pEditAssetPWD.get(); }
  ui::Label* bankPasswordCaption() const { return m_pLabelBankPWD.get(); }
  ui::Label* assetPasswordCaption() const { return m_pLabelAssetPWD.get(); }
  ui::Label* amountCaption() const { return m_pLabelMoney.get(); }
  ui::Label* transferableLabel() const { return m_pKZZJLabel.get(); }
  ui::Button* actionButton() const { return m_pBtnTransfer.get(); }
  ui::Button* resetButtonView() const { return m_pBtnReset.get(); }
  Table_TableView* assetTable() const { return _tableTableView.get(); }
  AlertView* waitingBox() const { return waiter_.box(); }
  const std::vector<BankEntry>& banks() const { return m_arrayBank; }
  int requestCode(Request which) const { return m_RequestCode[which]; }
  int32_t currentPwdFlag() const { return m_nCurrentPwdFlag; }
  const std::string& pageText() const { return pageText_; }
  int assetRecords() const { return m_listdbf.GetRecordNum(); }
  ui::ScrollView* form() const { return form_.get(); }
  ui::View* separator(int i) const { return separators_[static_cast<size_t>(i)].get(); }
  bool figuresRenewing() const { return figuresStale_; }
  ui::Label* notRenewedNotice() const { return staleNotice_.get(); }
  const RenewingRequest& renewal() const { return renewal_; }
  int settleCode() const { return settleCode_; }
  // The text of a field of the asset record shown at `index` of the page ("" when none).
  std::string assetText(int index, int field);

 private:
  void showWaiting();
  void hideWaiting();
  // Adds a packet of a gathered answer: true once the answer is whole. One that came broken
  // fails the request, which asks again.
  bool gatheredWhole(accountui::PacketGather& gather, const ReceiveRecordView& view,
                     const char* what, int code);
  // The box waits for the answer with that code (none for a code the builder did not give).
  void expectAnswer(int code);
  void closeKeyboard();
  // One round of the background renewal: the page shown and the transferable amount. Named by
  // what it asks, so that a round the screen begins again (a refresh, a reappearance) takes the
  // late answers of the rounds before it as the rounds asked again by themselves do.
  void renewFigures();
  std::string figuresQuestion() const;
  // A part of the renewal answered (the asset page, or the transferable amount).
  void takeRenewalPart(const ReceiveRecordView& view, bool assets);
  // Both parts came: shown at once.
  void renewed();
  // The asset page from `start` and the transferable amount of the bank and currency chosen:
  // the code each went under (0: nothing asked).
  uint16_t sendAssetPage(int start);
  uint16_t sendCanTransfer();
  void fillListsFromBank(int index);
  void fitAssetTable();
  // The reply's record table for one-packet answers; false (and the text shown) for an error.
  bool takeAnswer(const ReceiveRecordView& view, MDBF& table);
  // A request of the screen was queued for a trade connection that went (status 11): it never
  // went out, and that connection's trade login is gone with it.
  void requestCouldNotGo(const ReceiveRecordView& view);
  // The renewal after a transfer failed: asked again while the trade login holds, else given up.
  void renewalFailed();
  // Forgets every figure, bank, account and password the screen holds.
  void emptyTradeData();
  // Shows an alert whose text is of the trade account (a receipt, a balance): it goes with the
  // session.
  void showAccountAlert(const std::string& message, const std::string& title);
  // The answer to settleUnknownTransfer's request.
  void takeSettlement(const ReceiveRecordView& view);
  // "转出 300.00" of the transfer of unknown outcome.
  static std::string UnsettledName(const UnsettledTransfer& transfer);

  RequestWaiter waiter_;
  // The transfer under way, as sent: kept as of unknown outcome should its answer never come.
  UnsettledTransfer sending_;
  int settleCode_ = -1;
  RenewingRequest renewal_;
  bool figuresStale_ = false;
  // The transfers whose figures were renewed: each begins a question of its own, whose rounds
  // take nothing asked before it.
  int transfersRenewed_ = 0;
  // The page the renewal asks (paging meanwhile asks another).
  int renewStart_ = 0;
  // The parts of the renewal that came, held until both are in.
  accountui::PacketGather renewedAssets_;
  std::string renewedTransferable_;
  bool renewalAsksTransferable_ = false;
  std::shared_ptr<ui::Label> staleNotice_;
  std::vector<BankEntry> m_arrayBank;
  std::shared_ptr<UIDropDownList> m_pCtrlBankSel;
  std::shared_ptr<UIDropDownList> m_pCtrlMoneySel;
  std::shared_ptr<UIDropDownList> m_pCtrlBankAccountSel;
  std::shared_ptr<ui::Label> m_bgLabel;
  std::shared_ptr<ui::Label> m_pLabelMoney;
  std::shared_ptr<ui::Label> m_pLabelBankPWD;
  std::shared_ptr<ui::Label> m_pLabelAssetPWD;
  std::shared_ptr<ui::TextField> m_pEditMoney;
  std::shared_ptr<ui::TextField> m_pEditBankPWD;
  std::shared_ptr<ui::TextField> m_pEditAssetPWD;
  std::shared_ptr<ui::Button> m_pBtnTransfer;
  std::shared_ptr<ui::Button> m_pBtnReset;
  int m_transferType = 0;
  // The bank information and the asset pages come in several packets: each gathers apart and is
  // taken only whole.
  accountui::PacketGather banksIncoming_;
  accountui::PacketGather assetsIncoming_;
  // The banks are asked once a refresh, after its assets; a page of the asset table leaves the
  // chosen bank and currency.
  bool banksAfterAssets_ = false;
  std::array<int, 5> m_RequestCode{-1, -1, -1, -1, -1};
  int32_t m_nCurrentPwdFlag = 0xFFFFF;
  std::shared_ptr<Table_TableView> _tableTableView;
  std::shared_ptr<ui::Label> m_pKZZJLabel;
  std::shared_ptr<ui::Label> kzzjCaption_;
  std::shared_ptr<ui::ScrollView> form_;
  accountui::FormKeyboard keyboard_;
  std::shared_ptr<ui::GestureRecognizerDelegate> alongsideOthers_;
  std::array<std::shared_ptr<ui::View>, 2> separators_;
  int lastPage_ = 0;
  double tableTop_ = 0;
  std::string pageText_;
  // Owner of the "tradelogin" observer, apart from "money", which stays for the screen's life.
  char tradeLoginObserver_ = 0;
  // The session user whose trade account the figures are of.
  std::string dataUser_;
  // The alerts of the account's figures this screen put up.
  std::vector<std::weak_ptr<ui::AlertView>> accountAlerts_;
};

class UIHKTransferSMViewController : public ui::ViewController {
 public:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  ui::TextView* txtWebView() const { return txtWebView_.get(); }

 private:
  std::shared_ptr<ui::TextView> txtWebView_;
};
