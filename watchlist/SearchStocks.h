// The stock search screen: the user types a code or the initials of a name on the stock-code
// keyboard, the quote server lists the matching stocks, and the user picks one (the presenting
// screen hears it through SearchStocksDelegate) or adds and removes stocks of the stored watch
// list. With an empty field it lists the search history. Presented modally; in adding mode
// (opened from the watch-list editor) a row tap adds or removes instead of picking.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "shell/Extend.h"
#include "watchlist/SearchSupport.h"
#include "widgets/CustomKeyboardView.h"
#include "widgets/RenewingRequest.h"

class SearchStocksDelegate {
 public:
  virtual ~SearchStocksDelegate() = default;
  // A stock was picked: NUL-terminated code, market, name (UTF-8) and stock type.
  virtual void SearchDone(const char* code, uint16_t market, const std::string& name,
                          uint16_t stockType) = 0;
};

class SearchStocks : public ui::ViewController,
                     public Extend::ScreenHooks,
                     public ui::TableViewDataSource,
                     public ui::TableViewDelegate,
                     public ui::TextFieldDelegate,
                     public ui::AlertViewDelegate,
                     public CustomKeyboardViewDelegate {
 public:
  static constexpr uint8_t kPageId = 11;
  static constexpr const char* kNotificationName = "SearchStocks";
  static constexpr int kRowViewTag = 231;
  static constexpr int kButtonTagBase = 300;
  static constexpr int kAlertTagBase = 100;

  SearchStocks();
  ~SearchStocks() override;
  static std::shared_ptr<SearchStocks> create() { return std::make_shared<SearchStocks>(); }

  void setDelegate(std::weak_ptr<SearchStocksDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // YES: adding mode (a row tap adds or removes instead of picking).
  void setDisalbedSelect(bool disabled) { m_DisabledSelect = disabled; }
  bool disabledSelect() const { return m_DisabledSelect; }

  ui::NavigationBar* titleBar() const { return titleBar_.get(); }
  ui::TableView* tableView() const { return tableView_.get(); }
  ui::TextField* codeEdit() const { return codeEdit_.get(); }
  const std::vector<SearchRow>& StockList() const { return StockList_; }
  int selIndex() const { return iSelIndex; }
  bool isSearchPending() const { return m_searchTimer != nullptr; }
  // Over the list while a search of the field's text has not been answered: it waits, or it
  // failed and is asked again meanwhile. Hidden otherwise.
  static constexpr const char* kSearchAwaitedText = ::kSearchAwaitedText;
  static constexpr const char* kSearchFailedText = ::kSearchFailedText;
  ui::Label* searchNotice() const { return notice_.get(); }
  // The request code of the search under way (0 when none is).
  uint16_t searchCode() const { return searchCode_; }

  // Sends one search for the key (its first 8 characters go out).
  void RequestData(const std::string& key);
  void recvmsg(const foundation::Notification& notification);

  void startSearchTimer();
  void stopSearchTimer();
  void handleSearchTimer();
  // The text rule: 1 to 9 characters restart the delay, none shows the history.
  void searchCodeTextDidChange(const std::string& text);
  void searchBarSearchButtonClicked();
  void AddButton(int tag);
  void DeleteButton(int tag);
  void SettingCancel();
  // Picks the row at the selected index.
  void SettingDone();
  // The market image of a market ("shanghai.png", "shenzhen.png", "hengseng.png"), or "".
  static std::string checkMarketType(int market);

  // ui::ViewController
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // ui::TableViewDataSource / ui::TableViewDelegate
  int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& table, const ui::IndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

  // ui::TextFieldDelegate
  bool textFieldShouldReturn(ui::TextField& field) override;
  bool textFieldShouldClear(ui::TextField& field) override;
  bool textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                              const std::string& string) override;

  // ui::AlertViewDelegate
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

  // CustomKeyboardViewDelegate: 0 insert, 1 backspace, 2 OK, 3 hide.
  void CustomKeyboardInput(int kind, const std::string& text) override;

 private:
  void pick(const SearchRow& row);
  void configureButton(ui::View& rowView, int row);
  // Stamps and marks the stored list changed and asks the shell for an upload.
  static void noteListChanged();
  void reload();
  // Asks the key of the search under way again (no answer came, or an error did).
  void askAgain();
  // The search under way is no longer wanted (the field emptied, the screen went).
  void dropSearch();
  // No text to look for: the search under way goes, the rows are the search history.
  void showHistory();
  // The field now reads the (non-empty) text: rows that do not answer it (another text's, the
  // history) go at once, so that a tap before its answer picks nothing.
  void dropRowsNotFor(const std::string& text);
  // Empty while the rows listed answer the field's text (or one about to be asked); else why not.
  std::string listedAnswerFailure() const;
  // Shows or hides the notice by the search under way and the rows listed.
  void showSearchState();
  std::shared_ptr<ui::Label> notice_;

  std::weak_ptr<SearchStocksDelegate> delegate_;
  std::shared_ptr<ui::NavigationBar> titleBar_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::TextField> codeEdit_;
  std::vector<SearchRow> StockList_;
  int iSelIndex = -1;
  std::shared_ptr<foundation::Timer> m_searchTimer;
  // The text the pause under way ends on holds something to look for.
  bool pauseAsks_ = true;
  bool m_DisabledSelect = false;
  tagSearchHit RetStockList[kSearchMaxHits];
  bool observing_ = false;
  // The search under way, for the key it asked: only its answer, and only while the field still
  // reads that key, is listed or picked. Asked again by itself when no answer comes.
  RenewingRequest search_;
  uint16_t searchCode_ = 0;
  // The text whose answer the rows list (none while they are the history).
  std::optional<std::string> listedFor_;
  // The stock each open removal question names, by alert tag.
  std::map<int, SearchRow> asked_;
};
