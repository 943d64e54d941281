/*
 * A sorted quote list under a market menu: a split table with codes and names on the left and
 * figures on the right, shown one page of reqNum rows at a time. A menu pick, a column tap, a page
 * turn or the refresh timer sets MarketType, StockType, SortType or StartIndex and calls
 * RequestData, which builds a sort, board or index-list request. remember then records its code
 * and opens a rowsRequest_ round that asks again until it is answered. Replies arrive through the
 * "SortStock" and "IndexStock" notifications to recvRecord, which keeps only the latest code's
 * answer, fills pageKeys_ and SortData from the quote cache, reorders the rows by the sorted
 * column and redraws. Observers and timers exist only between viewWillAppear and
 * viewWillDisappear, and a screen invariant checks the rows against the arrow marked in the title
 * row.
 */
#include "ranking/StockSort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/DataRequest.h"
#include "core/PacketHeader.h"
#include "core/QuoteCache.h"
#include "core/QuoteFormat.h"
#include "core/QuoteRequests.h"
#include "core/ReceiveRecord.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "ranking/SortRequests.h"
#include "shell/TabBar.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/NameColumn.h"
#include "widgets/QuoteColors.h"
#include "widgets/StaleCheck.h"
#include "widgets/TableCell.h"
#include "watchlist/RowFigures.h"

namespace {

using sortpage::CodeText;
using sortpage::FillBoardSortBlock;
using sortpage::FillSortBlock;
using sortpage::MarketEntry;
using sortpage::NetworkIndicator;
using sortpage::SessionValue;

// Title, market and stock type for each menu item, in menu order. A position in this table is the
// sub-item index the menu bar reports.
constexpr MarketEntry kMarkets[] = {
    {"指数", 100, 1},     {"沪深A股", 100, 2}, {"上证A股", 1, 2},   {"深证A股", 2, 2},
    {"中小板", 100, 4},   {"创业板", 2, 8},    {"上证B股", 1, 3},   {"深证B股", 2, 3},
    {"上证基金", 1, 5},   {"深证基金", 2, 5},  {"上证债券", 1, 6},  {"深证债券", 2, 6},
    {"股份转让", 2, 9},   {"香港指数", 3, 1},  {"香港主板", 3, 10}, {"香港创业", 3, 11},
    {"香港其他", 3, 127},
};

// The quote fields of a sort or board page (list 2), count byte first. The average price (18)
// is asked for too: the 均价 column shows it and the server sorts code 8 by it, and no other
// request of these rows brings it in.
// The records' minute (21) comes last: with the day's volume (6) it lets the quote cache keep
// the newer figures when an answer made earlier arrives late.
constexpr uint8_t kSortFields[] = {25, 30, 10, 9,  11, 19, 17, 1,  5,  31, 23, 6, 7,
                                   15, 24, 14, 18, 40, 16, 25, 26, 72, 73, 75, 62, 21};
// The index list's two field lists.
constexpr uint8_t kIndexFields1[] = {7, 30, 10, 9, 11, 1, 20, 19};
constexpr uint8_t kIndexFields2[] = {25, 13, 9,  10, 17, 2,  3,  4,  5,  31, 23, 6, 7,
                                     24, 15, 14, 40, 16, 25, 18, 72, 73, 75, 62, 26, 21};

// Size of the head buffer the list parsers fill, as the board parser's name gives it. A board
// reply's total count is read at byte 9 of it and a plain sort reply's at byte 3.
constexpr int kStockSortBoardHeadSize = 55;

// One value shared by every list screen: the start index last scrolled to the top, with −1 meaning
// none yet. updateViewController scrolls only when the page start differs from it, or when a
// screen sets topOnNextPage_.
int& SharedLastStartIndex() {
  static int last = -1;
  return last;
}

}  // namespace

StockSort::StockSort() {
  // m_listcode holds the index list's code keys, one tagCodeItem each. RequestData_Index and the
  // index branch of recvRecord read them.
  m_listcode.SetItemSize(sizeof(tagCodeItem));
  m_listcode.SetAddNum(100);
}

StockSort::~StockSort() {
  // The timers capture only a weak reference, but invalidating them here keeps a pending appear
  // request or refresh from firing after the screen is gone.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  if (appearTimer_) appearTimer_->invalidate();
  if (listTimer_) listTimer_->invalidate();
}

int StockSort::lastShownStartIndex() {
  return SharedLastStartIndex();
}

void StockSort::resetLastShownStartIndex() {
  SharedLastStartIndex() = -1;
}

// --- screen life ---------------------------------------------------------------------------------

void StockSort::loadView() {
  // The list's place between the navigation bar and the tab bar, as its interface is drawn: the
  // frames below are laid out for it, and a list that follows its screen's height keeps them
  // when the screen takes its place.
  gfx::Rect frame = ui::Screen::main().applicationFrame();
  // Clamped at zero, so a frame shorter than the two bars gives an empty view rather than a
  // negative height.
  frame.size.height = std::max(0.0, frame.height() - ui::NavigationBar::kHeight - TabBar::kHeight);
  auto root = ui::View::create(frame);
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(root);
}

void StockSort::viewDidLoad() {
  Extend::resizeClientViewForiOS7(*this);
  view()->setBackgroundColor(gfx::Color::black());
  setTitle(initialTitle_);
  // Every list starts on its first page, and one page of kPageSize rows is asked for and shown at
  // a time.
  StartIndex = 0;
  rowHeight_ = 42.8f;
  reqNum = kPageSize;
  cellNum = kPageSize;
  PageNo = 1;
  _fHeightTableCell = 43;

  auto back = ui::BarButtonItem::withTitle("返回", ui::BarButtonItemStyle::Bordered);
  navigationItem().setBackBarButtonItem(back);
  auto toolbar = MyToolBar::initWithFrame(gfx::Rect(0, 0, 50, 44));
  std::weak_ptr<StockSort> weak = weakSelf();
  auto search = ui::BarButtonItem::withTitle("查询", ui::BarButtonItemStyle::Bordered,
                                             [weak](ui::BarButtonItem&) {
                                               if (auto self = weak.lock()) self->searchStock();
                                             });
  toolbar->setItems({search});
  auto right = ui::BarButtonItem::withCustomView(toolbar);
  right->setStyle(ui::BarButtonItemStyle::Bordered);
  navigationItem().setRightBarButtonItem(right);

  // Order matters. The menu titles and table widths must exist before createSubViews builds the
  // menu bar and table that read them, and the index codes must be loaded before any index
  // request.
  initMarketArray();
  initTableParams();
  initIndexList();
  createSubViews();
  StockNum = 0;
  // A sorted list's rows follow its arrow: the runner and the monkey ask after each step.
  ui::addScreenInvariant(*view(), "sorted list", [weak] {
    auto self = weak.lock();
    return self ? self->sortedRowsFailure() : std::string();
  });
  DeclareStaleCheck(*view(), "sorted list", weak, &StockSort::rowsRequest_);
}

void StockSort::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Removing the observers first keeps repeated appearances from registering them twice, so each
  // reply is handled once.
  center.removeObserversOf(this);
  std::weak_ptr<StockSort> weak = weakSelf();
  auto observer = [weak](const foundation::Notification& notification) {
    if (auto self = weak.lock()) self->recvmsg(notification);
  };
  center.addObserver(this, "SortStock", observer);
  center.addObserver(this, "IndexStock", observer);
  // While this is true, remember keeps a new request's round waiting. waitOnlyInSight stops any
  // round begun while it is false.
  observing_ = true;
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  Extend::setNavigationBarColorForiOS7(*this);
  // The first request of each appearance runs 0.1 seconds later. A quick second appearance cancels
  // the pending one, so only one request goes out.
  if (appearTimer_) appearTimer_->invalidate();
  appearTimer_ = foundation::performAfter(0.1, [weak] {
    if (auto self = weak.lock()) self->doSomeWhenWillAppear();
  });
  // Returns at once when its timer is already running, so repeated appearances keep a single
  // timer.
  startListRefresh();
}

void StockSort::startListRefresh() {
  if (listRefreshRunning()) return;
  std::weak_ptr<StockSort> weak = weakSelf();
  // Repeats every kListRefreshSeconds. The weak capture lets the screen be destroyed while the
  // timer is still scheduled.
  listTimer_ = foundation::Timer::schedule(kListRefreshSeconds, true, [weak](foundation::Timer&) {
    auto self = weak.lock();
    // A page still waiting for its answer asks again by itself, after a time-out that grows
    // with a late server; a refresh meanwhile would only pile one more request on that server.
    if (!self || (self->rowsRequest_.active() && !self->rowsRequest_.current())) return;
    self->refreshShownList();
  });
}

void StockSort::stopListRefresh() {
  if (listTimer_) listTimer_->invalidate();
  listTimer_.reset();
}

// Virtual, so a subclass with lists of its own refreshes them through its own version.
void StockSort::refreshShownList() {
  // The index list is not sorted: its pushes keep it current.
  if (MarketType == 100 && StockType == 1) return;
  // Asks again for the page on show, not the first one, so a reader on page 3 stays there.
  requestCurrent(StartIndex);
}

void StockSort::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // The back button is hidden only while the screen is shown; viewWillDisappear shows it again.
  if (hidesBackButtonWhileShown()) navigationItem().setHidesBackButton(true);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->showBottomHurricaneLamp();
}

// Everything started on appearing stops here: the observers, the delayed first request, the
// refresh timer and the re-asking round. A reply that arrives while the screen is hidden goes
// unheard.
void StockSort::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  NetworkIndicator(false);
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  // With observing_ false, a request made while hidden stops its round at once in waitOnlyInSight,
  // for example when another screen changes this list's market.
  observing_ = false;
  if (appearTimer_) appearTimer_->invalidate();
  appearTimer_.reset();
  stopListRefresh();
  rowsRequest_.stop();
  if (hidesBackButtonWhileShown()) navigationItem().setHidesBackButton(false);
}

// Only resets the position. The next appearance's delayed request then asks for the first page.
void StockSort::willActiveByClickTabBar() {
  PageNo = 1;
  StartIndex = 0;
}

void StockSort::doSomeWhenWillAppear() {
  NetworkIndicator(true);
  // Market and sort code are cut to a byte for the request. StockType keeps its 16 bits, so the
  // board types 5000–5005 reach their branch.
  RequestData(static_cast<uint8_t>(MarketType), static_cast<uint8_t>(SortType), StockType,
              StartIndex, reqNum);
}

void StockSort::updateViewWithDict(const foundation::Value& param) {
  // The menu bar selects the index CheckMarketIndex reports for the pair. Without a menu bar
  // nothing changes.
  int index = CheckMarketIndex(static_cast<int>(param["MarketType"].toInt()),
                               static_cast<int>(param["StockType"].toInt()));
  if (_menuBarView) _menuBarView->changeSelSubItem(index);
}

// --- tables --------------------------------------------------------------------------------------

void StockSort::initMarketArray() {
  _marketArray.clear();
  for (const auto& entry : kMarkets) _marketArray.emplace_back(entry.title);
}

void StockSort::initTableParams() {
  // Each column is 72 points wide, and the content is 12 points wider than their sum: fifteen
  // configured columns give 72 × 15 + 12 = 1092.
  _tableDefaultItemWidth = 72;
  _rankParam.clear();
  ConfigFileReader::defaultConfigFileReader().rankParams(_rankParam);
  _contentWidth = _tableDefaultItemWidth * static_cast<double>(_rankParam.size()) + 12;
  _sortOrder.resize(_rankParam.size());
  for (size_t i = 0; i < _sortOrder.size(); ++i) _sortOrder[i] = static_cast<int>(i);
  // The first configured column is the sorted one at start, or 0 when the config lists none.
  _currentSortOrder = _sortOrder.empty() ? 0 : _sortOrder[0];
}

void StockSort::initIndexList() {
  // Cleared first, so a second call replaces the list instead of appending to it.
  m_listcode.Clear();
  foundation::PropertyListResult result =
      foundation::PropertyList::readFile(foundation::bundlePath("IndexConfig.plist"));
  // Without a readable array the list stays empty, and index requests carry no codes.
  if (!result.ok() || !result.value.isArray()) {
    foundation::logError("!!!!!!!StockSort: no index list in \"IndexConfig.plist\"");
    return;
  }
  tagCodeItem keys[kMaxIndexStocks];
  // At most kMaxIndexStocks keys are taken from the file, and a count of zero or less appends
  // nothing.
  int count = FillStockKeys(keys, kMaxIndexStocks, result.value);
  if (count > 0) m_listcode.Append(keys, count);
}

void StockSort::createSubViews() {
  _menuBarView = MenuBarView::create(gfx::Rect(0, 0, 320, 37));
  _menuBarView->initMenuBarType(1);
  _menuBarView->setDelegate(std::static_pointer_cast<MenuBarViewDelegate>(weakSelf().lock()));
  // The menu opens on the item of the screen's current market and type.
  _menuBarView->addItemsArray(CheckMarketIndex(MarketType, StockType), _marketArray);
  view()->addSubview(_menuBarView);

  const double screenHeight = ui::Screen::main().bounds().height();
  _tableTableView = Extend::produceObject<Table_TableView>("Table_TableView");
  if (!_tableTableView) _tableTableView = Table_TableView::create();
  // The table sits 36 points down, one point over the 37-point menu bar, and is 172 points shorter
  // than the screen.
  _tableTableView->setFrame(gfx::Rect(0, 36, 320, screenHeight - 172));
  _tableTableView->setBackgroundColor(gfx::Color::rgb255(14, 32, 44));
  _tableTableView->setTableTableViewDelegate(
      std::static_pointer_cast<TableTableViewDelegate>(weakSelf().lock()));
  _tableTableView->pullRefurbish(true);
  _tableTableView->setAutoReloding(false);
  _tableTableView->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                       ui::Autoresizing::FlexibleWidth);
  view()->addSubview(_tableTableView);
  _tableTableView->updateView();
  _tableTableView->updateRefreshStatus(3);
  const double tableHeight = _tableTableView->frame().height();
  // Rows fill the table under its 32-point title row: eight rows on screens 568 points tall or
  // more, six otherwise. A 568 screen gives a 396 table and (396 − 32) / 8 = 45.5. A 480 screen
  // gives 308 and (308 − 32) / 6 = 46.
  _fHeightTableCell = (tableHeight - 32) / (screenHeight >= 568 ? 8 : 6);
}

void StockSort::CheckMarketType(int index, uint16_t& market, uint16_t& stockType) const {
  sortpage::LookupEntry(kMarkets, index, market, stockType);
}

int StockSort::CheckMarketIndex(int market, int stockType) const {
  return sortpage::FindEntry(kMarkets, market, stockType, 1);
}

// --- requests ------------------------------------------------------------------------------------

void StockSort::remember(uint16_t code, RequestKind kind, const uint8_t* packet, int length) {
  // mRequestFlagCount[0] holds the code of the only answer recvRecord accepts. Each new request
  // replaces it, so answers to earlier requests are dropped unless the round maps them to this
  // code.
  mRequestFlagCount[0] = code;
  // recvRecord reads lastKind_ to tell an index-list answer from any other stock-list answer.
  lastKind_ = kind;
  // Each request is a new round: asked again (the same page) until its answer comes. Named by
  // what it asks, a refresh of the same page still takes the late answer of the round before.
  rowsRequest_.setAsk(ui::WhileAlive(this, [](StockSort& me) { me.requestCurrent(me.StartIndex); }));
  rowsRequest_.begin(RenewingRequest::QuestionOf(packet, length));
  rowsRequest_.expect(code);
  waitOnlyInSight();
}

void StockSort::waitOnlyInSight() {
  // Asked while out of sight (another screen chose this list's market under the screen on top):
  // nothing hears the answer, so the round is not waited for nor asked again meanwhile; coming
  // into sight asks anew, from then on (its same question still takes a late answer).
  if (!observing_) rowsRequest_.stop();
}

void StockSort::requestCurrent(int start) {
  // Always asks for reqNum rows with the screen's current market, type and sort code; only the
  // start varies.
  RequestData(static_cast<uint8_t>(MarketType), static_cast<uint8_t>(SortType), StockType, start,
              reqNum);
}

void StockSort::RequestData(uint8_t market, uint8_t sortType, uint16_t stockType, int start,
                            int count) {
  // Kept on every branch, so noteRowsArrived knows which order the next answer was asked in.
  requestedSort_ = sortType;
  // Board stock types 5000–5005 go to the board request whatever the market, for example the Hong
  // Kong 国企 entry (3, 5001).
  if (stockType >= 5000 && stockType <= 5005) {
    RequestData_BK(stockType, sortType, start, count);
    return;
  }
  // The index entry (100, 1) asks for a fixed list of codes instead of a sorted page, and ignores
  // start, count and sort code.
  if (market == 100 && stockType == 1) {
    RequestData_Index();
    return;
  }
  CDataRequest* request = GlobalDataRequest();
  const uint16_t code = NextRequestCode(request);
  uint8_t block[7];
  // Only the low byte of the stock type fits the sort block. The types in kMarkets are all below
  // 256, so they pass unchanged.
  FillSortBlock(block, market, static_cast<uint8_t>(stockType & 0xff), sortType, start, count);
  uint8_t buffer[1024];
  const int32_t value = SessionValue(request);
  int n = MakeRequest_Sort(value, code, kSortPageId, block, sortpage::kNoFields, kSortFields,
                           buffer, sizeof buffer);
  if (n <= 0) {
    foundation::logError("!!!!!!!StockSort: sort request not built (%d)", n);
    return;
  }
  // Recorded before queuing, so the answer is expected however fast it comes.
  remember(code, RequestKind::Sort, buffer, n);
  PushCenterSendQueue(buffer, n);
}

void StockSort::RequestData_BK(uint16_t stockType, uint8_t sortType, int start, int count) {
  // Only 5001 and 5003 map to a board code. 5000, 5002, 5004 and 5005 send nothing and leave the
  // previous round and rows in place.
  const char* board = stockType == 5001 ? "505001" : stockType == 5003 ? "505003" : nullptr;
  if (!board) return;  // the other board types have no list here
  uint8_t block[53];
  FillBoardSortBlock(block, board, sortType, start, count);
  block[13] = 1;
  CDataRequest* request = GlobalDataRequest();
  const uint16_t code = NextRequestCode(request);
  uint8_t buffer[1024];
  const int32_t value = SessionValue(request);
  int n = MakeRequest_BKSort(value, code, kSortPageId, block, kSortFields, buffer, sizeof buffer);
  if (n <= 0) {
    foundation::logError("!!!!!!!StockSort: board request not built (%d)", n);
    return;
  }
  remember(code, RequestKind::Board, buffer, n);
  PushCenterSendQueue(buffer, n);
}

void StockSort::RequestData_Index() {
  // At most 1000 codes go into one request, each packed into kStockItemSize bytes.
  const int count = std::min(m_listcode.GetCount(), 1000);
  std::vector<uint8_t> items(static_cast<size_t>(count) * kStockItemSize);
  for (int i = 0; i < count; ++i) {
    const auto* key = reinterpret_cast<const tagCodeItem*>(m_listcode.GetAt(i));
    FillStockItem(items.data() + static_cast<size_t>(i) * kStockItemSize, key->market, key->code);
  }
  CDataRequest* request = GlobalDataRequest();
  const uint16_t code = NextRequestCode(request);
  // A fixed 18500-byte buffer for the packet.
  std::vector<uint8_t> buffer(18500);
  const int32_t value = SessionValue(request);
  int n = MakeRequest_StockList(value, code, kIndexPageId, items.data(), count, kIndexFields1,
                                kIndexFields2, buffer.data(), static_cast<int>(buffer.size()));
  if (n <= 0) {
    foundation::logError("!!!!!!!StockSort: index list request not built (%d)", n);
    return;
  }
  // The answer comes back as a stock-list reply, and lastKind_ set to Index tells recvRecord to
  // rebuild the rows from m_listcode.
  remember(code, RequestKind::Index, buffer.data(), n);
  PushCenterSendQueue(buffer.data(), n);
}

// --- replies -------------------------------------------------------------------------------------

void StockSort::recvmsg(const foundation::Notification& notification) {
  // Notifications without a data payload under kReceiveRecordKey are ignored.
  const foundation::Value& data = notification.userInfo[kReceiveRecordKey];
  if (!data.isData()) return;
  const foundation::Data& bytes = data.asData();
  recvRecord(bytes.data(), static_cast<int>(bytes.size()));
}

void StockSort::recvRecord(const uint8_t* record, int size) {
  ReceiveRecordView reply;
  // Records that cannot be read are dropped without touching the network indicator or the round.
  if (!ReceiveRecordView::From(record, size, reply)) return;
  // An error fails the round only when its code belongs to that round. An error for an older
  // request changes nothing but the indicator.
  if (reply.header.isError()) {
    NetworkIndicator(false);
    // The rows shown stay, and the page is asked again.
    if (rowsRequest_.takes(reply.requestCode())) rowsRequest_.failed();
    return;
  }
  // Answers of other main types are ignored, and the indicator stays as it is.
  if (reply.header.MainType != kMainTypeQuote) return;
  NetworkIndicator(false);
  foundation::logInfo("--------------------recvmsg sortData 17 || indexData 18");
  // (An earlier round's late answer is the latest's when it asked the same.)
  if (rowsRequest_.asLatest(reply.requestCode()) != static_cast<uint16_t>(mRequestFlagCount[0]))
    return;
  // A direct answer closes the round and stops its re-asking. A matching push leaves the round
  // waiting.
  if (!reply.header.isPush()) rowsRequest_.answered();
  // A negative body length is read as an empty body.
  const size_t len = static_cast<size_t>(std::max(reply.bodyLen, 0));
  switch (reply.header.ChildType) {
    case QuoteChild::kSort:
    case QuoteChild::kBoardSort: {
      const bool board = reply.header.ChildType == QuoteChild::kBoardSort;
      uint8_t head[kStockSortBoardHeadSize] = {};
      tagCodeItem keys[kMaxRows] = {};
      // The count is what was really parsed: never more than the body holds or 30.
      const int parsed = board ? QuoteCache_ParseListReply55(reply.body, len, keys, kMaxRows, head)
                               : QuoteCache_ParseListReply(reply.body, len, keys, kMaxRows, head);
      // The round counts as failed, so the page is asked for again and the rows on show stay.
      if (parsed < 0) {
        foundation::logError("!!!!!!!StockSort: unreadable list reply (%zu bytes)", len);
        rowsRequest_.failed();
        return;
      }
      const uint32_t total = ReadLE32(head + (board ? 9 : 3));
      // The 32-bit total from the head is capped at the int maximum: 0xFFFFFFFF becomes
      // 2147483647, so page counts never turn negative.
      TotalNum = static_cast<int>(std::min<uint32_t>(total, 0x7fffffff));
      // true: the page came sorted by the server and may be reordered by its sort column.
      showPageRows(keys, parsed, true);
      break;
    }
    case QuoteChild::kStockList:
      // For an index-list answer, the rows are the first kMaxRows codes of m_listcode in file
      // order, unsorted, and the total equals the row count.
      if (lastKind_ == RequestKind::Index) {
        const int count = std::min(m_listcode.GetCount(), kMaxRows);
        std::memset(SortData, 0, sizeof SortData);
        std::memset(pageKeys_, 0, sizeof pageKeys_);
        m_listcode.CopyOut(0, pageKeys_, count);
        StockNum = count;
        TotalNum = count;
        QuoteCache_GetQuotes(SortData, pageKeys_, StockNum);
        // false: the index list has no sort column, so rowsSort_ is cleared and its order is never
        // checked.
        noteRowsArrived(false);
      } else if (reply.header.isPush()) {
        // A push of the page shown: the core merged it already.
        pushRefresh_.schedule();
        // Returns before the full table reload below; pushRefresh_ takes care of the redraw.
        return;
      } else {
        // Any other direct stock-list answer only refreshes the figures of the keys already shown,
        // then reapplies the column's order.
        reloadRowsFromCache();
      }
      break;
    // Other child types are ignored without a redraw.
    default:
      return;
  }
  updateViewController();
}

void StockSort::showPageRows(const tagCodeItem* keys, int count, bool sorted) {
  std::memset(SortData, 0, sizeof SortData);
  std::memset(pageKeys_, 0, sizeof pageKeys_);
  // Counts below zero or above kMaxRows are clamped, so a bad parse count cannot run past the row
  // arrays.
  StockNum = std::clamp(count, 0, kMaxRows);
  if (StockNum > 0) std::memcpy(pageKeys_, keys, sizeof(tagCodeItem) * static_cast<size_t>(StockNum));
  // Figures are read from the quote cache by key, not from the reply body.
  QuoteCache_GetQuotes(SortData, pageKeys_, StockNum);
  noteRowsArrived(sorted);
}

void StockSort::reloadRowsFromCache() {
  // Keeps the keys and their order and reads the figures again. followSortedColumn then moves any
  // rows whose values changed place.
  QuoteCache_GetQuotes(SortData, pageKeys_, StockNum);
  followSortedColumn();
}

void StockSort::refreshShownRows() {
  reloadRowsFromCache();
  ui::TableView* left = _tableTableView ? _tableTableView->leftTableView() : nullptr;
  ui::TableView* right = _tableTableView ? _tableTableView->rightTableView() : nullptr;
  // When either table shows a row count other than StockNum, the whole table must reload.
  // Otherwise only the visible cells are rewritten in place, which keeps the scroll position and
  // the page strips.
  if (!left || !right || left->numberOfRowsInSection(0) != StockNum ||
      right->numberOfRowsInSection(0) != StockNum) {
    updateViewController();
    return;
  }
  // redraws_ counts every redraw, whether full or in place.
  ++redraws_;
  for (const auto& [view, position] : {std::pair{left, Table_TableView::kLeftTableTag},
                                       std::pair{right, Table_TableView::kRightTableTag}}) {
    for (const ui::IndexPath& path : view->indexPathsForVisibleRows())
      if (auto* cell = view->cellForRowAtIndexPath(path))
        updateCellContent(*cell, *view, position, path);
  }
}

std::string StockSort::baseTitle() const {
  const std::string& current = title();
  // Cuts the title at the first '(': "沪深A股(2/5)" gives "沪深A股", and a title without one comes back
  // whole.
  size_t bracket = current.find('(');
  return bracket == std::string::npos ? current : current.substr(0, bracket);
}

void StockSort::setListTitle(const std::string& text) {
  setTitle(text);
}

// The list is empty until its own answer comes (or the screen's waiting and time-out handling
// shows none came).
void StockSort::dropRows() {
  StockNum = 0;
  TotalNum = 0;
  std::memset(SortData, 0, sizeof SortData);
  std::memset(pageKeys_, 0, sizeof pageKeys_);
  // Clearing the sort bookkeeping keeps followSortedColumn and the sorted-rows check from judging
  // the empty list by the old order.
  rowsSort_.reset();
  rowsSortValues_.clear();
  rowsFollowValues_ = false;
  if (!_tableTableView) return;
  _tableTableView->reloadView();
  // Nor its page strips: "当前1页/一共5页" of the list before stood over the empty table, partly
  // under the column titles. The answer shows those of the new list.
  _tableTableView->hiddenRefreashHeaderView(1, true);
  _tableTableView->hiddenRefreashHeaderView(2, true);
}

void StockSort::updateViewController() {
  ++redraws_;
  if (!_tableTableView) return;
  Table_TableView& table = *_tableTableView;
  // A full reload, after which the loading state of the pull header and of both page strips is
  // ended.
  table.reloadView();
  table.pullRefurbishLoadingDidEnd();
  table.updateRefreshLoading(false, 1);
  table.updateRefreshLoading(false, 2);
  table.reloadDataDidEnd(1);
  table.reloadDataDidEnd(2);
  // Scrolls to the top when the page start differs from the one last scrolled for, or when a new
  // list or order asked for it. A refresh of the same page keeps the reader's scroll.
  if (SharedLastStartIndex() != StartIndex || topOnNextPage_) {
    SharedLastStartIndex() = StartIndex;
    topOnNextPage_ = false;
    table.scrollToTopRow();
  }
  // Without a total, the page strips and the title's page count are left as they were.
  if (TotalNum <= 0) return;
  const int page = StartIndex / reqNum + 1;
  // Pages are counted by rounding up: StartIndex 60, reqNum 30 and TotalNum 95 give page 3 of 4.
  const int pages = (TotalNum + reqNum - 1) / reqNum;
  char text[64];
  std::snprintf(text, sizeof text, "当前%d页/一共%d页", page, pages);
  table.updateRefreshContent(text, 1);
  table.updateRefreshContent(text, 2);
  table.updateRefreshLoading(page == 1, 1);
  // Strip 1 is hidden on the first page and strip 2 on the last, so a single page hides both.
  table.hiddenRefreashHeaderView(1, page == 1);
  table.updateRefreshLoading(page == pages, 2);
  table.hiddenRefreashHeaderView(2, page == pages);
  std::snprintf(text, sizeof text, "(%d/%d)", page, pages);
  // The title becomes the name plus "(page/pages)", such as "沪深A股(3/4)", which baseTitle strips
  // again next time.
  setListTitle(baseTitle() + text);
}

// --- search and detail ---------------------------------------------------------------------------

void StockSort::searchStock() {
  // The search screen is made by name. When none exists, the tap only logs.
  auto search = Extend::produceObject<ui::ViewController>("SearchStocks");
  if (!search) {
    foundation::logError("!!!!!!!StockSort: no search screen");
    return;
  }
  if (auto* searchScreen = dynamic_cast<SearchStocks*>(search.get())) {
    // Picks reach SearchDone through this delegate only when the screen is a SearchStocks.
    searchScreen->setDelegate(std::static_pointer_cast<SearchStocksDelegate>(weakSelf().lock()));
  }
  search->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->hiddenBottomHurricaneLamp();
  presentModalViewController(search, true);
}

void StockSort::SearchDone(const char* code, uint16_t market, const std::string& name,
                           uint16_t stockType) {
  (void)name;
  // With row −1, the detail screen opens on the one stock without stepping through this list.
  openDetail(code, market, stockType, -1);
}

void StockSort::openDetail(const char* code, int market, int stockType, int row) {
  auto screen = Extend::produceObject<ui::ViewController>("TrendlineController");
  auto* detail = dynamic_cast<StockDetailRole*>(screen.get());
  if (!detail) {
    foundation::logError("!!!!!!!StockSort: no detail screen");
    return;
  }
  // Market and stock type are cut to a byte for the detail screen.
  detail->SetStockInfo(code, static_cast<uint8_t>(market), static_cast<uint8_t>(stockType));
  if (opensMainForcePage()) detail->setInitShowIndexType(1);
  auto* navigation = navigationController();
  // A second tap while the first one's pager is still coming in (two fingers, a quick double
  // tap) opens nothing more: one pager a stack.
  if (navigation && navigation->topViewController() != this) return;
  if (navigation) navigation->pushViewController(screen, true);
  if (row < 0) return;
  // The detail screen steps through this list's rows.
  detail->setDelegate(std::static_pointer_cast<TrendlineRecordDelegate>(weakSelf().lock()));
  // Starts the pager on the tapped row.
  detail->updateCurrentView(row);
}

foundation::Value StockSort::currentStockRecord(int row) {
  // Rows outside the array give an empty value. Rows past StockNum but inside the array give the
  // zeroed slot left by the last page load.
  if (row < 0 || row >= kMaxRows) return {};
  const tagLocalStockData& rec = SortData[row];
  foundation::Value out;
  out["code"] = CodeText(rec);
  out["name"] = UnicharsToNSString(rec.name, sizeof rec.name / sizeof rec.name[0]);
  out["market"] = static_cast<int64_t>(rec.market);
  out["type"] = static_cast<int64_t>(rec.zqlb);
  // Code, name, market and type are set above; figures::AddRowFigures adds the row's quote
  // figures.
  figures::AddRowFigures(out, rec);
  return out;
}

// --- change box ----------------------------------------------------------------------------------

namespace {
const tagLocalStockData* RecordAt(const tagLocalStockData* rows,
                                  const ChangeDetailView2Delegate::Path& p) {
  // Null for an empty path or a row outside the row array; each box callback then returns nullopt.
  if (!p || p->row < 0 || p->row >= StockSort::kMaxRows) return nullptr;
  return &rows[p->row];
}
}  // namespace

std::optional<std::string> StockSort::nowPriceOfChangeDetailView2(ChangeDetailView2&,
                                                                  const Path& path) {
  const tagLocalStockData* rec = RecordAt(SortData, path);
  if (!rec) return std::nullopt;
  // The price formatter is given the price itself as its reference value.
  return FormatPriceString(rec->now, 8, rec->pricedot, rec->now);
}

std::optional<std::string> StockSort::currentPriceOfChangeDetailView2(ChangeDetailView2&,
                                                                      const Path& path) {
  const tagLocalStockData* rec = RecordAt(SortData, path);
  if (!rec) return std::nullopt;
  // The change zd is shown with the stock's own price decimals.
  return FormatPriceString(rec->zd, 8, rec->pricedot, rec->now);
}

std::optional<std::string> StockSort::changeRangeOfChangeDetailView2(ChangeDetailView2&,
                                                                     const Path& path) {
  const tagLocalStockData* rec = RecordAt(SortData, path);
  if (!rec) return std::nullopt;
  return FormatPercentString(rec->zf, rec->now);
}

std::optional<int> StockSort::currentRangeBackgroundOfChangeDetailView2(ChangeDetailView2&,
                                                                        const Path& path) {
  const tagLocalStockData* rec = RecordAt(SortData, path);
  if (!rec) return std::nullopt;
  // The raw change value, from which the box picks its background.
  return rec->zd;
}

// --- split table ---------------------------------------------------------------------------------

int StockSort::numberOfRowsInSection(ui::TableView&, int, int) {
  // Both tables and every section show StockNum rows.
  return StockNum;
}

std::optional<double> StockSort::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&,
                                                         int) {
  return _fHeightTableCell;
}

std::optional<double> StockSort::leftWidthForTable_TableView(Table_TableView&) {
  // A fixed 80 points, the same width as the left title.
  return 80;
}

std::optional<double> StockSort::rightWidthForTable_TableView(Table_TableView&) {
  return _contentWidth;
}

std::optional<double> StockSort::contentWidthFortableTableView(Table_TableView&) {
  return _contentWidth;
}

std::optional<double> StockSort::rightContentWidthForTable_TableView(Table_TableView& view) {
  // The visible part of the right table is the table width less the 80-point left column; wider
  // content scrolls.
  return view.frame().width() - 80;
}

std::optional<double> StockSort::widthForDescriptionAboutTableTableView(Table_TableView&) {
  return 0.1;
}

std::optional<double> StockSort::titleHeightForTable_TableView(Table_TableView&) {
  // The same 32-point title row that createSubViews subtracts from the table height when it sets
  // the row height.
  return 32;
}

std::shared_ptr<ui::View> StockSort::titleViewForTable_TableViewLeftView(Table_TableView&) {
  auto container = ui::View::create(gfx::Rect(0, 0, 80, 32));
  auto background = ui::ImageView::create(gfx::Rect(0, 0, 80, 32));
  background->setImage(gfx::Image::named("标题栏.png"));
  container->addSubview(background);
  CustomLabels::customLabelsFont(gfx::Font::systemFont(17));
  auto labels =
      CustomLabels::create(gfx::Rect(0, 0, 80, 32), gfx::Size(80, 32), true, 1, {"股票名称"});
  labels->updateTitleAllToFont(gfx::Font::named("Helvetica-Bold", 15));
  labels->setDrawType(1);
  labels->setDrawBackground(true);
  labels->setBackgroundColor(gfx::Color::clear());
  // The tag lets customLabelDidSelectIndex tell a tap on this title from a tap on the right title
  // row.
  labels->setTag(kLeftTitleTag);
  labels->setCellDelegate(std::static_pointer_cast<CustomLabelsDelegate>(weakSelf().lock()));
  labels->setTitleSelectEnabled(true);
  labels->setNoUpDownState(true);
  // A _currentSortOrder of −1 means the list is sorted by the name column with sort code 0, so
  // this title is marked selected.
  if (_currentSortOrder == -1) labels->initSelectLabe(0, true, _currentSortType);
  container->addSubview(labels);
  _left_title = labels;
  return container;
}

std::vector<std::string> StockSort::sortOrderTitles(int& selected) const {
  std::vector<std::string> titles;
  // Titles come in display order: position k shows configured column _sortOrder[k], and a column
  // out of range gets an empty title. With _sortOrder {2, 0, 1} and current column 0, selected
  // becomes 1. When no position matches, selected stays as the caller set it.
  for (size_t k = 0; k < _sortOrder.size(); ++k) {
    const int index = _sortOrder[k];
    titles.push_back(index >= 0 && static_cast<size_t>(index) < _rankParam.size()
                         ? _rankParam[static_cast<size_t>(index)].rankParamName()
                         : std::string());
    if (index == _currentSortOrder) selected = static_cast<int>(k);
  }
  return titles;
}

std::shared_ptr<ui::View> StockSort::rightTitleContainer() const {
  // Both views span the full content width, so the title background scrolls with the figures.
  auto container = ui::View::create(gfx::Rect(0, 0, _contentWidth, 32));
  auto background = ui::ImageView::create(gfx::Rect(0, 0, _contentWidth, 32));
  background->setImage(gfx::Image::named("标题栏.png"));
  container->addSubview(background);
  return container;
}

std::shared_ptr<ui::View> StockSort::titleViewForTable_TableViewRightView(Table_TableView&) {
  CustomLabels::customLabelsOrientation(CustomLabels::kSideBySide);
  CustomLabels::customLabelsFont(gfx::Font::systemFont(17));
  int selected = -1;
  const std::vector<std::string> titles = sortOrderTitles(selected);
  auto container = rightTitleContainer();
  const double w = _tableDefaultItemWidth;
  auto labels =
      CustomLabels::create(gfx::Rect(0, 0, _contentWidth, 32), gfx::Size(w, 32), true, 1, titles);
  labels->updateTitleAllToFont(gfx::Font::named("Helvetica-Bold", 15));
  labels->setDrawType(1);
  // Seven widths from the 72-point base: 102 for the first column, then 67 six times.
  labels->updateTitleAllWidth({w + 30, w - 5, w - 5, w - 5, w - 5, w - 5, w - 5});
  labels->setBackgroundColor(gfx::Color::clear());
  // The index list is not sorted by the server, so its titles cannot be picked.
  if (MarketType == 100 && StockType == 1) {
    labels->setTitleSelectEnabled(false);
  } else {
    labels->setTitleSelectEnabled(true);
    if (selected >= 0) labels->initSelectLabe(selected, true, _currentSortType);
  }
  // A list sorted by name shows no column of the right row as selected.
  if (_currentSortOrder == -1) labels->revertLabelsStatus();
  labels->setDrawBackground(false);
  labels->setCellDelegate(std::static_pointer_cast<CustomLabelsDelegate>(weakSelf().lock()));
  container->addSubview(labels);
  _right_title = labels;
  return container;
}

void StockSort::tableViewCellContent(ui::TableViewCell& cell, ui::TableView& table, int position,
                                     const ui::IndexPath& path) {
  CustomLabels::customLabelsFont(gfx::Font::systemFont(13));
  ui::View* content = cell.contentView();
  // A cell is built only once, recognised by its missing labels view. A reused cell keeps its
  // views and only gets new content.
  const bool fresh = content->viewWithTag(kRowLabelsTag) == nullptr;
  if (fresh) {
    auto background =
        ui::ImageView::create(gfx::Rect(0, 0, table.frame().width(), _fHeightTableCell));
    background->setImage(gfx::Image::named("list_background.png"));
    cell.setBackgroundView(background);
  }
  if (position == Table_TableView::kLeftTableTag) {
    // The left cell holds only the code-and-name column.
    if (!fresh) return;
    auto labels = makeNameColumn(_fHeightTableCell);
    labels->setTag(kRowLabelsTag);
    content->addSubview(labels);
    return;
  }
  if (position != Table_TableView::kRightTableTag) return;
  if (fresh) {
    CustomLabels::customLabelsOrientation(CustomLabels::kSideBySide);
    std::vector<std::string> titles;
    for (const auto& param : _rankParam) titles.push_back(param.rankParamName());
    auto labels = CustomLabels::create(gfx::Rect(0, 0, _contentWidth, _fHeightTableCell),
                                       gfx::Size(_tableDefaultItemWidth, _fHeightTableCell), false,
                                       1, titles);
    labels->updateTitleAllToFont(gfx::Font::named("Helvetica-Bold", 14));
    labels->setDrawBackground(false);
    labels->setUserInteractionEnabled(false);
    labels->setBackgroundColor(gfx::Color::clear());
    labels->setTag(kRowLabelsTag);
    // The change box covers the first column and shows its value itself.
    if (ui::Label* first = labels->titleLabel(0)) first->setHidden(true);
    content->addSubview(labels);
  }
  // An existing box is pointed at the new row. A fresh cell gets one from the
  // "tableViewCellContent" layout, centred 50 points in and half a row down.
  if (auto* box = dynamic_cast<ChangeDetailView2*>(content->viewWithTag(kChangeBoxTag))) {
    box->updateIndexPath(path);
  } else {
    auto made = TableCell::defaultUsingXIB("tableViewCellContent", 2, this);
    if (made) {
      made->setTag(kChangeBoxTag);
      made->setBackgroundColor(gfx::Color::clear());
      made->setCellDelegate(std::static_pointer_cast<ChangeDetailView2Delegate>(weakSelf().lock()));
      made->updateIndexPath(path);
      made->setCenter(gfx::Point(50, _fHeightTableCell / 2 - 1));
      content->addSubview(made);
    }
  }
  if (auto* box = content->viewWithTag(kChangeBoxTag)) box->setHidden(false);
}

std::shared_ptr<CustomLabels> StockSort::makeNameColumn(double rowHeight) {
  return widgets::MakeCodeNameColumn(gfx::Rect(8, 0, kNameColumnWidth, rowHeight), 0,
                                     gfx::Font::named("Helvetica-Bold", 12), true);
}

void StockSort::updateCellContent(ui::TableViewCell& cell, ui::TableView&, int position,
                                  const ui::IndexPath& path) {
  const int r = path.row;
  // Rows are bounded by the row array, not by StockNum, so rows past StockNum read zeroed records.
  if (r < 0 || r >= kMaxRows) return;
  const tagLocalStockData& rec = SortData[r];
  // The name is copied into StockNamebuf, which the left-column branch below reads.
  std::memcpy(StockNamebuf, rec.name, sizeof StockNamebuf);
  ui::View* content = cell.contentView();
  auto* labels = dynamic_cast<CustomLabels*>(content->viewWithTag(kRowLabelsTag));
  if (position == Table_TableView::kRightTableTag) {
    if (labels) {
      const double w = _tableDefaultItemWidth;
      const int d = rec.pricedot;
      labels->setDrawType(1);
      labels->updateTitleAllWidth({w + 30, w - 5, w - 5, w - 5, w - 5, w - 5, w - 5});
      // Texts and colours are listed by configured column, fifteen of each, and placed on screen
      // through _sortOrder, so each figure follows its heading.
      const std::vector<std::string> texts = {
          FormatChangePercent(rec.zf, rec.now, false, false),
          FormatVolumeString(rec.market, rec.volume, rec.unit, 6),
          FormatAmountString(rec.market, rec.amount, 100, 6),
          FormatChangePercent(rec.hsl, 0, false, false),
          FormatChangePercent(rec.swing, 0, false, false),
          FormatChangePercent(rec.zs_5M, rec.now, false, false),
          FormatRateString(rec.lb, 2),
          FormatRateString(rec.average, d),
          FormatPriceString(rec.buysell10.buy[0].price, 8, d, rec.buysell10.buy[0].price),
          FormatPriceString(rec.buysell10.sell[0].price, 8, d, rec.buysell10.sell[0].price),
          FormatChangePercent(rec.index_wb, rec.now, false, false),
          FormatVolumeString(rec.market, rec.in, rec.unit, 6),
          FormatVolumeString(rec.market, rec.out, rec.unit, 6),
          FormatRateString(rec.syl, 2),
          FormatRateString(rec.sjl, 2)};
      const gfx::Color white = gfx::Color::white();
      // The average is coloured by whether it lies above or below yesterday's figure. The in and
      // out volumes always take the falling and the rising colour, whatever their values.
      const std::vector<gfx::Color> colors = {
          widgets::UpDownColor(rec.zf),
          widgets::LightBlueColor(),
          widgets::PaleYellowColor(),
          white,
          white,
          widgets::UpDownColor(rec.zs_5M),
          widgets::PaleYellowColor(),
          widgets::UpDownColor(static_cast<int64_t>(rec.average) - rec.yesterday),
          widgets::UpDownColorRef(rec.buysell10.buy[0].price, rec.yesterday),
          widgets::UpDownColorRef(rec.buysell10.sell[0].price, rec.yesterday),
          widgets::UpDownColor(rec.index_wb),
          widgets::UpDownColor(-1),
          widgets::UpDownColor(1),
          white,
          white};
      const int count = static_cast<int>(_sortOrder.size());
      labels->updateTitleColorWithIndex(_sortOrder, count, colors);
      labels->updateTitleWithIndex(_sortOrder, count, texts);
    }
    if (auto* box = dynamic_cast<TableCell*>(content->viewWithTag(kChangeBoxTag))) {
      // The box reads its figures for this row back through the ChangeDetailView2 callbacks above.
      box->updateIndexPath(ui::IndexPath::forRow(r, path.section));
      box->updateCell();
      box->setHidden(false);
    }
    return;
  }
  if (position == Table_TableView::kLeftTableTag && labels) {
    const std::string code = CodeText(rec);
    const std::string name = UnicharsToNSString(StockNamebuf, 16);
    // The name turns light blue when the stock is in the watch list, and the code is prefixed with
    // its market's text.
    const bool watched = SelfStock_Contains(rec.market, code.c_str());
    labels->updateTitleColorWithIndex(
        {0, 1}, 2,
        {widgets::PaleYellowColor2(), watched ? widgets::LightBlueColor2() : gfx::Color::white()});
    labels->updateTitleContent({MarketTextOfStock(rec) + code, name});
  }
}

void StockSort::tableTableViewDidSelectIndex(Table_TableView&, const ui::IndexPath& path) {
  const int r = path.row;
  // A tap on a row the list no longer holds (emptied for another list) opens nothing.
  if (r < 0 || r >= std::min(StockNum, static_cast<int>(kMaxRows))) return;
  const tagLocalStockData& rec = SortData[r];
  const std::string code = CodeText(rec);
  // Passing the row lets the detail screen step through this list.
  openDetail(code.c_str(), rec.market, rec.zqlb, r);
}

void StockSort::tableTableViewReloadDataWithStatus(Table_TableView&, int status) {
  // sortpage::TurnedPageStart turns the table's page-turn status into a new start, and that page
  // is asked for at once.
  StartIndex = sortpage::TurnedPageStart(status, StartIndex, StockNum, TotalNum, kPageSize);
  requestCurrent(StartIndex);
}

void StockSort::pullRefurbishLoadingWillBeginForTable_TableView(Table_TableView&) {
  // Asks for the page on show again. A start at or past the total asks nothing, as in an empty
  // list with TotalNum 0.
  if (StartIndex < TotalNum) requestCurrent(StartIndex);
}

void StockSort::tableTableViewRefurshLoadingWithBeginIndexPath(Table_TableView&,
                                                               const ui::IndexPath& path) {
  const int r = path.row;
  // Moves back only when the row lies more than a page before the start. With StartIndex 90 and a
  // page size of 30, row 50 moves the start to 50, and row 70 changes nothing.
  if (r < StartIndex - kPageSize) {
    StartIndex = r;
    if (r < TotalNum) requestCurrent(StartIndex);
  }
}

// --- titles and menu -----------------------------------------------------------------------------

void StockSort::customLabelDidSelectIndex(CustomLabels& labels, int index, int type) {
  // A tap on the name title sorts by code 0, clears the right row's mark and records the
  // direction.
  if (labels.tag() == kLeftTitleTag) {
    if (_right_title) _right_title->revertLabelsStatus();
    SortType = 0;
    PageNo = 1;
    StartIndex = 0;
    // −1 marks the name column as the sorted one for both title rows and stops followSortedColumn
    // from reordering.
    _currentSortOrder = -1;
    _currentSortType = type;
    topOnNextPage_ = true;
    requestCurrent(0);
    return;
  }
  if (_left_title) {
    _left_title->revertLabelsStatus();
    _left_title->setUpDownSortType(type);
  }
  // index is a display position, mapped to its configured column through _sortOrder.
  if (index < 0 || static_cast<size_t>(index) >= _rankParam.size()) return;
  setListSort(_sortOrder[static_cast<size_t>(index)], type);
  // Any new order starts from the first page and scrolls to the top.
  PageNo = 1;
  StartIndex = 0;
  topOnNextPage_ = true;
  requestCurrent(0);
}

void StockSort::resetListSort(uint16_t code, int column) {
  SortType = code;
  _currentSortOrder = column;
  // The direction comes from the top bit: 0x85 sets SortType 0x85 and direction 1, while 0x05
  // gives direction 0.
  _currentSortType = (code & 0x80) != 0 ? 1 : 0;
}

void StockSort::setListSort(int column, int direction) {
  if (column < 0 || static_cast<size_t>(column) >= _rankParam.size()) return;
  _currentSortOrder = column;
  _currentSortType = direction ? 1 : 0;
  const int code = _rankParam[static_cast<size_t>(column)].sorkType();
  // A nonzero direction sets the top bit, which followSortedColumn reads as smallest first. Code 5
  // with direction 1 becomes 0x85, and with direction 0 it becomes 0x05.
  SortType = static_cast<uint16_t>(direction ? (code | 0x80) : (code & 0x7f));
}

namespace {
// The value a sort code orders a page by (the column the code names), as the server compares it;
// false for codes of no such value.
bool ValueSortedBy(int code, const tagLocalStockData& q, double& out) {
  // Codes with no case here, such as 0, 18, 19, 25 to 28 or anything above 30, leave the page in
  // server order and its order unchecked.
  switch (code) {
    case 1: out = q.zf; break;
    case 2: out = static_cast<double>(q.volume); break;
    case 3: out = static_cast<double>(q.amount); break;
    case 4: out = q.hsl; break;
    case 5: out = q.swing; break;
    case 6: out = q.zs_5M; break;
    case 7: out = q.lb; break;
    case 8: out = q.average; break;
    case 9: out = q.ZLZJ; break;
    case 10: out = q.MMQ; break;
    case 11: out = q.RZJ5; break;
    case 12: out = q.RZJ10; break;
    case 13: out = q.RZJ20; break;
    case 14: out = q.RNH10; break;
    case 15: out = q.ZLLH; break;
    case 16: out = q.now; break;
    case 17: out = q.zd; break;
    case 20: out = q.index_wb; break;
    case 21: out = static_cast<double>(q.in); break;
    case 22: out = static_cast<double>(q.out); break;
    case 23: out = q.syl; break;
    case 24: out = q.sjl; break;
    case 29: out = static_cast<double>(q.ltsz); break;
    case 30: out = static_cast<double>(q.zsz); break;
    default: return false;
  }
  return true;
}
}  // namespace

void StockSort::noteRowsArrived(bool sorted) {
  // The next refresh is due a full period after the rows on show came.
  if (listRefreshRunning()) {
    // Only a running timer is restarted, so rows that arrive while the screen is hidden never
    // start one.
    stopListRefresh();
    startListRefresh();
  }
  rowsSortValues_.clear();
  rowsFollowValues_ = false;
  if (!sorted) {
    rowsSort_.reset();
    return;
  }
  // The order the last request asked for, which the answer on show was sorted by. If SortType
  // changes later, followSortedColumn leaves the rows alone until a new answer comes.
  rowsSort_ = requestedSort_;
  const int code = requestedSort_ & 0x7f;
  // This pass only tests that every row's value can be read; followSortedColumn reads the values
  // again and stores them in the new order.
  for (int r = 0; r < StockNum; ++r) {
    double v = 0;
    if (!ValueSortedBy(code, SortData[r], v)) {
      rowsSortValues_.clear();
      return;
    }
    rowsSortValues_.push_back(v);
  }
  // The rows follow the figures they show. The server ordered them by the figures it had when it
  // made the answer; the quote cache may hold newer ones for some of them (an answer that came
  // late keeps none of its older figures), and the page is shown in their order.
  rowsFollowValues_ = true;
  followSortedColumn();
}

void StockSort::followSortedColumn() {
  // Only a page the server sorted by the order still asked for; a new order waits for its rows.
  if (!rowsSort_ || (*rowsSort_ & 0xff) != (SortType & 0xff) || _currentSortOrder < 0) return;
  // A page of a column whose values the client cannot read stays as the server sent it.
  if (!rowsFollowValues_) return;
  const int code = *rowsSort_ & 0x7f;
  // The top bit chooses smallest first, as setListSort sets it for a nonzero direction.
  const bool smallestFirst = (*rowsSort_ & 0x80) != 0;
  const int n = std::clamp(StockNum, 0, kMaxRows);
  std::vector<double> values(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r)
    if (!ValueSortedBy(code, SortData[r], values[static_cast<size_t>(r)])) return;
  // With code 1 and smallest first, change values {3, −1, 2} give the order {1, 2, 0}.
  std::vector<int> order(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) order[static_cast<size_t>(r)] = r;
  // Stable, as the server sorts: equal values keep the order they came in.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const double va = values[static_cast<size_t>(a)], vb = values[static_cast<size_t>(b)];
    return smallestFirst ? va < vb : va > vb;
  });
  // Rows and keys are copied out first and written back together, so pageKeys_ stays aligned with
  // SortData for the next reload from cache.
  std::vector<tagLocalStockData> rows(SortData, SortData + n);
  std::vector<tagCodeItem> keys(pageKeys_, pageKeys_ + n);
  rowsSortValues_.clear();
  for (int r = 0; r < n; ++r) {
    const auto from = static_cast<size_t>(order[static_cast<size_t>(r)]);
    SortData[r] = rows[from];
    pageKeys_[r] = keys[from];
    // The values are kept in the new order for sortedRowsFailure.
    rowsSortValues_.push_back(values[from]);
  }
}

std::string StockSort::sortedRowsFailure() const {
  // An empty string means there is nothing to report. Lists without a right title row, without a
  // sorted answer, or sorted by name are not checked.
  if (!_right_title || !rowsSort_ || _currentSortOrder < 0) return {};
  // A new order was asked and its rows have not come yet.
  if ((*rowsSort_ & 0xff) != (SortType & 0xff)) return {};
  const CustomLabels& title = *_right_title;
  const int shown = title.selectedIndex();
  if (shown < 0 || static_cast<size_t>(shown) >= _sortOrder.size()) return {};
  // The direction is read from the arrow image on the selected title: rising for "xiashang.png",
  // falling for "xiajiang.png", and any other image is not checked.
  const std::string image = title.denoteImageView()->image().name();
  const bool rising = image == gfx::Image::named("xiashang.png").name();
  const bool falling = image == gfx::Image::named("xiajiang.png").name();
  if (!rising && !falling) return {};
  const int column = _sortOrder[static_cast<size_t>(shown)];
  if (column < 0 || static_cast<size_t>(column) >= _rankParam.size()) return {};
  const std::string name = _rankParam[static_cast<size_t>(column)].rankParamName();
  const std::string arrow = rising ? "▲" : "▼";
  // The marked column's sort code must be the one the rows were sorted by, compared on the low
  // seven bits.
  if ((_rankParam[static_cast<size_t>(column)].sorkType() & 0x7f) != (*rowsSort_ & 0x7f))
    return "'" + name + "' " + arrow + " marked, the rows are in the order of sort code " +
           std::to_string(*rowsSort_ & 0x7f);
  // The first neighbouring pair that goes against the arrow is reported. Rising with values {1, 3,
  // 2} fails at row 1 (3) and row 2 (2).
  for (size_t r = 1; r < rowsSortValues_.size(); ++r) {
    const double a = rowsSortValues_[r - 1], b = rowsSortValues_[r];
    if (rising ? a > b : a < b) {
      char text[160];
      std::snprintf(text, sizeof text, "'%s' %s marked, but row %zu (%g) and row %zu (%g) %s",
                    name.c_str(), arrow.c_str(), r - 1, a, r, b, rising ? "fall" : "rise");
      return text;
    }
  }
  return {};
}

void StockSort::MenuBarDidChangeToSubItem(int index, MenuBarView&) {
  // An index outside the menu keeps the old title.
  if (index >= 0 && static_cast<size_t>(index) < _marketArray.size()) {
    setListTitle(_marketArray[static_cast<size_t>(index)]);
  }
  // The old pair tells a new market from the same item tapped again, and only a new market empties
  // the table first.
  const uint16_t market = MarketType, type = StockType;
  CheckMarketType(index, MarketType, StockType);
  PageNo = 1;
  StartIndex = 0;
  topOnNextPage_ = true;
  NetworkIndicator(true);
  if (market != MarketType || type != StockType) dropRows();
  // Rebuilds the table view before asking for page 0 of the chosen market.
  if (_tableTableView) _tableTableView->updateView();
  requestCurrent(0);
}
