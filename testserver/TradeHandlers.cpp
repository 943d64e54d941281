// The trade server (key exchange, bank information, transfers) and the verification server,
// whose requests may also come over the quote port (the client races the quote list for it).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/DataEncrypt.h"
#include "core/MDBF.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "testserver/ServerCore.h"
#include "testserver/Table.h"

namespace testserver {

namespace {

std::string PickedKey(const std::string& text) {
  char key[kRequestKeyLen + 1] = {};
  PickKeyBytes(text.data(), static_cast<uint32_t>(text.size()), key, kRequestKeyLen);
  return std::string(key, kRequestKeyLen);
}

// Key exchange: the client's text gives the key it now holds, which enciphers this answer;
// the text sent back gives the key of the rest of the session.
void SessionKey(ServerCore& s, Connection& c, const Request& req) {
  MDBF t;
  std::string clientText = ParseTable(req, t) ? t.GetNSString(21) : "";
  if (clientText.empty()) {
    s.replyError(c, req, "密钥交换失败", false);
    return;
  }
  std::string serverText(1024, '0');
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < serverText.size(); ++i)
    serverText[i] = kAlphabet[Mix(s.options().seed ^ c.id, i) % 36];
  TableWriter w;
  w.text(21, serverText);
  w.text(20, "20090514.01");
  c.tradeKey = PickedKey(clientText);
  s.reply(c, req, w.build(), true);
  c.tradeKey = PickedKey(serverText);
}

// A bank card linked to a trade account: the bank, the card and the card's two passwords (the
// query password and the fund password the bank asks for).
struct BankCard {
  const char* bank;
  int32_t currency;  // -1: a card of no currency (listed, not accepted)
  const char* card;
  const char* queryPassword;
  const char* fundPassword;
};

// The trade accounts the broker keeps, each with books of its own: fund account (the login's
// account), trade password, fund password, the prefix of its asset records' fund accounts, the
// figures those records start from and its bank cards (工商银行 with two currencies whose
// password flags differ, 建设银行 whose record carries no currency, 招商银行 whose one currency
// has no flag fields at all).
struct TradeAccount {
  const char* account;
  const char* password;
  const char* fundPassword;
  const char* fundPrefix;
  int64_t balanceBase, balanceStep, availableBase, availableStep;  // whole units
  std::array<BankCard, 4> cards;
};

// Every account has its cards at the same banks: 工商银行 in currencies 0 and 1, 建设银行 with
// no currency, 招商银行 in currency 0; one query and one fund password for all of them.
constexpr std::array<BankCard, 4> CardsAtBanks(const char* icbc0, const char* icbc1,
                                               const char* ccb, const char* cmb,
                                               const char* queryPassword,
                                               const char* fundPassword) {
  return {{{"01", 0, icbc0, queryPassword, fundPassword},
           {"01", 1, icbc1, queryPassword, fundPassword},
           {"02", -1, ccb, queryPassword, fundPassword},
           {"03", 0, cmb, queryPassword, fundPassword}}};
}

const TradeAccount kTradeAccounts[] = {
    {"880001",
     "112233",
     "654321",
     "88000",
     10000,
     731,
     8000,
     512,
     CardsAtBanks("6222020200112233", "6222020200119988", "6227000012345678", "6225880155667788",
                  "123456", "123456")},
    {"880002",
     "445566",
     "246810",
     "88002",
     6000,
     417,
     4500,
     306,
     CardsAtBanks("6222020200556677", "6222020200558899", "6227000098765432", "6225880122334455",
                  "135790", "975310")},
};

const TradeAccount* TradeAccountOf(const std::string& account) {
  for (const TradeAccount& a : kTradeAccounts)
    if (account == a.account) return &a;
  return nullptr;
}

// The card of the trade account at the bank: the one of that number, or nullptr.
const BankCard* CardOf(const TradeAccount& a, const std::string& bank, const std::string& card) {
  for (const BankCard& c : a.cards)
    if (bank == c.bank && card == c.card) return &c;
  return nullptr;
}

// 146/1: a trade login with the account (field 1) and password (field 16) binds this connection
// to the account; every trade request after it is served for that account only.
void TradeLogin(ServerCore& s, Connection& c, const Request& req) {
  MDBF t;
  std::string account, password;
  if (ParseTable(req, t)) {
    account = t.GetNSString(1);
    password = t.GetNSString(16);
  }
  if (account.empty() || password.empty()) {
    s.replyError(c, req, account.empty() ? "请输入资金账号" : "请输入交易密码", false);
    return;
  }
  const TradeAccount* known = TradeAccountOf(account);
  if (!known || password != known->password) {
    c.tradeAccount.clear();
    c.tradePassword.clear();
    s.replyError(c, req, "资金账号或交易密码错误", false);
    return;
  }
  c.tradeAccount = account;
  c.tradePassword = password;
  TableWriter w;
  w.text(1, account);
  w.utf16(15, "交易登录成功");
  s.reply(c, req, w.build(), true);
}

constexpr const char* kNoTradeLogin = "尚未登录交易账号，请先登录";

// A request of a trade account is answered only on a connection logged in to it; where the
// request names the login's account and password (`passwordField`, 0 for none) they must be
// that login's.
Handler ForTradeLogin(Handler handler, uint8_t passwordField) {
  return [handler, passwordField](ServerCore& s, Connection& c, const Request& req) {
    if (c.tradeAccount.empty()) {
      s.replyError(c, req, kNoTradeLogin, false);
      return;
    }
    if (passwordField != 0) {
      MDBF t;
      const bool parsed = ParseTable(req, t);
      if (!parsed || t.GetNSString(1) != c.tradeAccount ||
          t.GetNSString(passwordField) != c.tradePassword) {
        s.replyError(c, req, "资金账号或交易密码不符，请重新登录", false);
        return;
      }
    }
    handler(s, c, req);
  };
}

// The password rules of a bank's currency are the flags the bank information hands out (fields
// 23 to 27): 23 the balance query (1 bank query password, 2 bank fund password, 3 refused),
// 24/26 the fund side of a transfer out/in (1 fund password, 2 trading password), 25/27 the
// bank side of a transfer out/in (as 23). A refusal names the password the flag asks for, as
// the client's row for it is captioned.
struct BankRules {
  bool known = false;
  int balance = 0, outFund = 0, outBank = 0, inFund = 0, inBank = 0;
};
constexpr BankRules kRmbAt01{true, 1, 1, 1, 1, 1};
constexpr BankRules kUsdAt01{true, 3, 2, 2, 2, 2};
constexpr BankRules kRmbAt03{true, 0, 0, 0, 0, 0};  // no flag fields: no passwords
BankRules RulesOf(const std::string& bank, int32_t currency) {
  if (bank == "01" && currency == 0) return kRmbAt01;
  if (bank == "01" && currency == 1) return kUsdAt01;
  if (bank == "03" && currency == 0) return kRmbAt03;
  return {};
}
// The refusal of an empty password the flag value asks for; empty when it asks for none.
const char* BankPasswordWanted(int flag) {
  return flag == 1 ? "请输入银行查询密码" : flag == 2 ? "请输入银行资金密码" : "";
}
const char* FundPasswordWanted(int flag) {
  return flag == 1 ? "请输入资金密码" : flag == 2 ? "请输入交易密码" : "";
}

// The banks linked to the login's trade account, its own cards.
void BankInfo(ServerCore& s, Connection& c, const Request& req) {
  MDBF t;
  std::string account = ParseTable(req, t) ? t.GetNSString(1) : "";
  const TradeAccount* owner = TradeAccountOf(c.tradeAccount);
  if (!owner) {
    s.replyError(c, req, kNoTradeLogin, false);
    return;
  }
  TableWriter w;
  // Flags as texts: a record without them holds empty texts.
  auto flagsOf = [&](const BankRules& r) {
    const int values[] = {r.balance, r.outFund, r.outBank, r.inFund, r.inBank};
    for (int i = 0; i < 5; ++i) w.text(static_cast<uint8_t>(23 + i), std::to_string(values[i]));
  };
  for (const BankCard& card : owner->cards) {
    const std::string code = card.bank;
    w.addRow();
    w.text(1, account);
    w.text(20, code);
    w.utf16(21, code == "01" ? "工商银行" : code == "02" ? "建设银行" : "招商银行");
    w.text(22, card.card);
    if (card.currency < 0) continue;
    w.i32(6, card.currency);
    w.utf16(15, card.currency ? "美元" : "人民币");
    if (code == "01") flagsOf(RulesOf(code, card.currency));
  }
  // Two packets of whole records.
  s.replyTableInParts(c, req, w.build(), 2, true);
}

// A trade account's assets at its banks: 35 records, answered a page at a time from the
// request's first record (11) and count (12), each page with its start and the total.
constexpr int kAssetRecords = 35;
// Every bank account's balance before any transfer, 1/100.
constexpr int64_t kBankBalance = 5236088;
const char* const kBankCodes[] = {"01", "02", "03"};

int AssetBank(int record) {
  return record < 15 ? 0 : (record < 25 ? 1 : 2);
}
int AssetCurrency(int record) {
  return record % 3 == 2 ? 1 : 0;
}
std::string AssetAccount(const TradeAccount& a, int record) {
  return foundation::format("%s%d%04d", a.fundPrefix, AssetBank(record) + 1, 1000 + record);
}
// A record's balance and available funds before any transfer, 1/100.
int64_t AssetBalance(const TradeAccount& a, int record) {
  return (a.balanceBase + record * a.balanceStep) * 100 + record * 7 % 100;
}
int64_t AssetAvailable(const TradeAccount& a, int record) {
  return (a.availableBase + record * a.availableStep) * 100 + record * 3 % 100;
}
// The books of the login's trade account as they stand.
ServerCore::AccountSettings::TradeBooks BooksOf(ServerCore& s, const TradeAccount& a) {
  const auto settings = s.accountSettings();
  const auto it = settings.tradeBooks.find(a.account);
  return it == settings.tradeBooks.end() ? ServerCore::AccountSettings::TradeBooks{} : it->second;
}
int64_t Moved(const ServerCore::AccountSettings::TradeBooks& books, int record) {
  const auto it = books.fundMoved.find(record);
  return it == books.fundMoved.end() ? 0 : it->second;
}

// With a data folder the books outlive the server: "trade-books.plist" holds, by trade account,
// what each asset record moved ("funds", by record number) and each bank account's balance once
// it moved ("banks", by bank/card/currency). An entry that does not read is left out; a file
// that does not read is set aside and the books start anew.
constexpr char kTradeBooksFile[] = "trade-books.plist";
std::string TradeBooksPath(const ServerCore& s) {
  const std::string& dir = s.options().dataDir;
  return dir.empty() ? std::string() : (std::filesystem::path(dir) / kTradeBooksFile).string();
}

void LoadTradeBooks(ServerCore& s) {
  const std::string path = TradeBooksPath(s);
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  const auto read = foundation::PropertyList::readFile(path);
  TradeBooksByAccount all;
  const int damaged = read.ok() ? ReadTradeBooks(read.value, all) : -1;
  if (damaged < 0) {
    foundation::logError("testserver data: %s does not read; the trade books start anew",
                         path.c_str());
    std::filesystem::rename(path, path + ".damaged", ec);
    return;
  }
  if (damaged > 0)
    foundation::logError("testserver data: %d damaged entries of %s left out", damaged,
                         path.c_str());
  s.changeAccountSettings([&](ServerCore::AccountSettings& a) { a.tradeBooks = std::move(all); });
}

// Written before the answer that something moved: a server killed after it still has it.
void KeepTradeBooks(ServerCore& s) {
  const std::string path = TradeBooksPath(s);
  if (path.empty()) return;
  if (!foundation::PropertyList::writeFile(path, StoredTradeBooks(s.accountSettings().tradeBooks)))
    foundation::logError("testserver data: %s not written", path.c_str());
}
std::string Money(int64_t cents) {
  return foundation::format("%s%lld.%02lld", cents < 0 ? "-" : "",
                            static_cast<long long>((cents < 0 ? -cents : cents) / 100),
                            static_cast<long long>((cents < 0 ? -cents : cents) % 100));
}
// An amount text as 1/100 of the currency: digits with at most two decimals; -1 otherwise.
int64_t Cents(const std::string& text) {
  int64_t whole = 0, cents = 0;
  int decimals = -1, digits = 0;
  for (char ch : text) {
    if (ch == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (ch < '0' || ch > '9' || decimals >= 2 || digits >= 12) return -1;
    if (decimals < 0) {
      whole = whole * 10 + (ch - '0');
      ++digits;
    } else {
      cents = cents * 10 + (ch - '0');
      ++decimals;
    }
  }
  if (digits == 0 && decimals <= 0) return -1;
  if (decimals == 1) cents *= 10;
  return whole * 100 + cents;
}

void AssetList(ServerCore& s, Connection& c, const Request& req) {
  MDBF t;
  int32_t start = 0, count = 10;
  if (ParseTable(req, t)) {
    if (t.GetFieldData(11)) start = t.GetInt(11);
    if (t.GetFieldData(12)) count = t.GetInt(12);
  }
  if (start < 0 || count <= 0) {
    s.replyError(c, req, "查询参数不正确", false);
    return;
  }
  const TradeAccount* owner = TradeAccountOf(c.tradeAccount);
  if (!owner) {
    s.replyError(c, req, kNoTradeLogin, false);
    return;
  }
  const auto books = BooksOf(s, *owner);
  TableWriter w;
  for (int i = start; i < kAssetRecords && i < start + count; ++i) {
    const int64_t delta = Moved(books, i);
    w.addRow();
    // Every record an account of its own: one balance a row.
    w.text(1, AssetAccount(*owner, i));
    w.text(20, kBankCodes[AssetBank(i)]);
    w.i32(6, AssetCurrency(i));
    w.utf16(15, AssetCurrency(i) ? "美元" : "人民币");
    w.text(31, Money(AssetBalance(*owner, i) + delta));
    w.text(32, Money(AssetAvailable(*owner, i) + delta));
    w.text(30, foundation::format("%04d", i + 1));
  }
  s.reply(c, req, w.build(kAssetRecords, start), true);
}

// The bank's password rules of a currency at a bank (the flags its bank information carries):
// whether a balance query needs the bank password or is not offered, whether a transfer out
// needs the fund password and the bank password, and whether a transfer in does.
// The asset record a fund account names (the first of its currency when it names none, as the
// transferable amount is asked with the login account).
int FundRecord(const TradeAccount& a, const std::string& account, int32_t currency) {
  for (int i = 0; i < kAssetRecords; ++i)
    if (AssetAccount(a, i) == account && AssetCurrency(i) == currency) return i;
  for (int i = 0; i < kAssetRecords; ++i)
    if (AssetCurrency(i) == currency) return i;
  return -1;
}

// The fund account a transfer through a bank reaches: the named one when it is that bank's in
// the currency, else the bank's first of the currency (a transfer named with the login account,
// or with the bank's account of another currency); -1 when the bank has none.
int BankFundRecord(const TradeAccount& a, const std::string& account, const std::string& bank,
                   int32_t currency) {
  auto at = [&](int i) { return kBankCodes[AssetBank(i)] == bank && AssetCurrency(i) == currency; };
  for (int i = 0; i < kAssetRecords; ++i)
    if (at(i) && AssetAccount(a, i) == account) return i;
  for (int i = 0; i < kAssetRecords; ++i)
    if (at(i)) return i;
  return -1;
}

// The fund accounts of the logged-in trade account: its own and those of its asset records.
bool OwnFundAccount(const TradeAccount& a, const std::string& account) {
  if (account == a.account) return true;
  for (int i = 0; i < kAssetRecords; ++i)
    if (AssetAccount(a, i) == account) return true;
  return false;
}

// Transfers and bank queries are served on trading days from 9:00 to 16:00.
bool TransferHours(ServerCore& s) {
  const Market& m = s.market();
  return !m.closed() && m.minute() >= 9 * 60 && m.minute() < 16 * 60;
}
constexpr const char* kOutOfHours =
    "非交易时段暂停服务：银证转账及银行余额查询的服务时间为交易日 9:00 至 16:00";

// The refusal of a password the flag value asks for: empty when it was given and is the one
// held (or none is asked), else the reason (none typed, or not the one held).
std::string BankPasswordRefusal(int flag, const BankCard& card, const std::string& given) {
  if (flag != 1 && flag != 2) return "";
  if (given.empty()) return BankPasswordWanted(flag);
  if (given != (flag == 1 ? card.queryPassword : card.fundPassword))
    return flag == 1 ? "银行查询密码错误" : "银行资金密码错误";
  return "";
}
std::string FundPasswordRefusal(int flag, const TradeAccount& a, const std::string& given) {
  if (flag != 1 && flag != 2) return "";
  if (given.empty()) return FundPasswordWanted(flag);
  if (given != (flag == 1 ? a.fundPassword : a.password))
    return flag == 1 ? "资金密码错误" : "交易密码错误";
  return "";
}

void Transfer(ServerCore& s, Connection& c, const Request& req) {
  MDBF t;
  const bool parsed = ParseTable(req, t);
  const uint8_t child = req.header.ChildType;
  const int32_t currency = parsed && t.FindField(6) ? t.GetInt(6) : 0;
  const TradeAccount* owner = TradeAccountOf(c.tradeAccount);
  if (!owner) {
    s.replyError(c, req, kNoTradeLogin, false);
    return;
  }
  if (child == 45) {
    // What may go out: the available funds of the account's record, as the asset table shows.
    const std::string account = parsed ? t.GetNSString(1) : "";
    const int record = FundRecord(*owner, account, currency);
    const int64_t available =
        record < 0 ? 0 : AssetAvailable(*owner, record) + Moved(BooksOf(s, *owner), record);
    TableWriter w;
    w.utf16(15, "可转资金查询成功");
    w.text(73, Money(std::max<int64_t>(0, available)));
    s.reply(c, req, w.build(), true);
    return;
  }
  if (!TransferHours(s)) {
    s.replyError(c, req, kOutOfHours, false);
    return;
  }
  const std::string fundAccount = parsed ? t.GetNSString(1) : "";
  const std::string bank = parsed ? t.GetNSString(20) : "";
  const std::string bankAccount = parsed ? t.GetNSString(22) : "";
  const std::string bankPassword = parsed ? t.GetNSString(14) : "";
  const BankRules rules = RulesOf(bank, currency);
  if (!rules.known) {
    s.replyError(c, req, "该银行账户未开通此币种的银证转账业务", false);
    return;
  }
  // Only the trade account's own cards, with the passwords their bank holds.
  const BankCard* card = CardOf(*owner, bank, bankAccount);
  if (!card) {
    s.replyError(c, req, "银行账户不属于当前登录的交易账号", false);
    return;
  }
  const std::string bankKey = foundation::format("%s/%s/%d", bank.c_str(), bankAccount.c_str(),
                                                 static_cast<int>(currency));
  if (child == 43) {
    if (rules.balance == 3) {
      s.replyError(c, req, "无法查询银行资金", false);
      return;
    }
    const std::string refusal = BankPasswordRefusal(rules.balance, *card, bankPassword);
    if (!refusal.empty()) {
      s.replyError(c, req, refusal, false);
      return;
    }
    const auto banks = BooksOf(s, *owner).bankBalances;
    const auto it = banks.find(bankKey);
    TableWriter w;
    w.utf16(15, "银行余额查询成功");
    w.text(40, Money(it == banks.end() ? kBankBalance : it->second));
    s.reply(c, req, w.build(), true);
    return;
  }
  if (child != 41) {
    TableWriter w;
    w.utf16(15, "成功");
    s.reply(c, req, w.build(), true);
    return;
  }
  const int64_t amount = parsed ? Cents(t.GetNSString(33)) : -1;
  const int32_t direction = parsed ? t.GetInt(34) : 0;
  if (amount <= 0) {
    s.replyError(c, req, "转账金额不正确", false);
    return;
  }
  const bool in = direction == 1;  // bank to securities
  const std::string fundPassword = t.GetNSString(13);
  std::string refusal = BankPasswordRefusal(in ? rules.inBank : rules.outBank, *card, bankPassword);
  if (refusal.empty())
    refusal = FundPasswordRefusal(in ? rules.inFund : rules.outFund, *owner, fundPassword);
  if (!refusal.empty()) {
    s.replyError(c, req, refusal, false);
    return;
  }
  if (!OwnFundAccount(*owner, fundAccount)) {
    s.replyError(c, req, "资金账号不属于当前登录的交易账号", false);
    return;
  }
  const int record = BankFundRecord(*owner, fundAccount, bank, currency);
  if (record < 0) {
    s.replyError(c, req, "该银行没有此币种的资金账户", false);
    return;
  }
  s.changeAccountSettings([&](ServerCore::AccountSettings& a) {
    ServerCore::AccountSettings::TradeBooks& books = a.tradeBooks[owner->account];
    const auto bankIt = books.bankBalances.find(bankKey);
    const int64_t bankBalance = bankIt == books.bankBalances.end() ? kBankBalance : bankIt->second;
    const int64_t available = AssetAvailable(*owner, record) + books.fundMoved[record];
    if (in && amount > bankBalance) {
      refusal = "银行账户余额不足";
      return;
    }
    if (!in && amount > available) {
      refusal = foundation::format("可转资金不足，当前可转 %s", Money(available).c_str());
      return;
    }
    books.bankBalances[bankKey] = bankBalance + (in ? -amount : amount);
    books.fundMoved[record] += in ? amount : -amount;
  });
  if (!refusal.empty()) {
    s.replyError(c, req, refusal, false);
    return;
  }
  KeepTradeBooks(s);
  TableWriter w;
  w.utf16(15, in ? "银行转证券委托已提交" : "证券转银行委托已提交");
  w.text(35, foundation::format("%08u",
                                static_cast<unsigned>(Mix(c.id, s.requestCount()) % 100000000u)));
  w.text(33, Money(amount));
  s.reply(c, req, w.build(), true);
}

// The phone check: the code "sent" to the phone (field 20) comes back in field 21 (tests can
// leave it out).
void Handshake(ServerCore& s, Connection& c, const Request& req) {
  MDBF t;
  const std::string phone = ParseTable(req, t) ? t.GetNSString(20) : "";
  std::string code;
  bool without = false;
  s.changeAccountSettings([&](ServerCore::AccountSettings& a) {
    code = foundation::format(
        "%06u", static_cast<unsigned>(Mix(s.options().seed ^ 0x253, ++a.smsCount) % 1000000u));
    a.smsCodes[phone] = code;
    without = a.tradeCodeWithoutField21;
  });
  foundation::logVerbose("testserver: SMS to %s: %s", phone.c_str(), code.c_str());
  TableWriter w;
  w.utf16(15, "验证码已发送");
  if (!without) w.text(21, code);
  s.reply(c, req, w.build(), true);
}

// 144/21 "sends" a six-digit code to the phone (field 33) and answers with a text in field 38;
// 144/20 accepts only the last code sent to that phone.
void Verify(ServerCore& s, Connection& c, const Request& req) {
  MDBF t;
  std::string phone, code;
  if (ParseTable(req, t)) {
    phone = t.GetNSString(33);
    code = t.GetNSString(23);
  }
  if (phone.size() != 11) {
    s.replyError(c, req, "手机号码格式不正确", false);
    return;
  }
  TableWriter w;
  if (req.header.ChildType == 21) {
    std::string sent;
    s.changeAccountSettings([&](ServerCore::AccountSettings& a) {
      sent = foundation::format(
          "%06u", static_cast<unsigned>(Mix(s.options().seed ^ 0x21, ++a.smsCount) % 1000000u));
      a.smsCodes[phone] = sent;
    });
    foundation::logVerbose("testserver: SMS to %s: %s", phone.c_str(), sent.c_str());
    w.utf16(38, "验证码已发送到" + phone + "，请查收短信。");
  } else {
    const auto settings = s.accountSettings();
    auto it = settings.smsCodes.find(phone);
    if (it == settings.smsCodes.end() || code != it->second) {
      s.replyError(c, req, "验证码错误，请重新输入", false);
      return;
    }
    w.i32(16, 1);
    w.utf16(38, "验证成功");
  }
  w.text(33, phone);
  s.reply(c, req, w.build(), true);
}

}  // namespace

foundation::Value StoredTradeBooks(const TradeBooksByAccount& books) {
  foundation::Dictionary all;
  for (const auto& [account, one] : books) {
    foundation::Dictionary funds, banks, entry;
    for (const auto& [record, moved] : one.fundMoved)
      funds.set(std::to_string(record), foundation::Value(static_cast<long long>(moved)));
    for (const auto& [key, balance] : one.bankBalances)
      banks.set(key, foundation::Value(static_cast<long long>(balance)));
    entry.set("funds", foundation::Value(std::move(funds)));
    entry.set("banks", foundation::Value(std::move(banks)));
    all.set(account, foundation::Value(std::move(entry)));
  }
  return foundation::Value(std::move(all));
}

int ReadTradeBooks(const foundation::Value& stored, TradeBooksByAccount& books) {
  if (!stored.isDictionary()) return -1;
  int damaged = 0;
  for (const auto& [account, entry] : stored.asDictionary()) {
    if (!TradeAccountOf(account) || !entry.isDictionary()) {
      ++damaged;
      continue;
    }
    ServerCore::AccountSettings::TradeBooks& one = books[account];
    const foundation::Value& funds = entry["funds"];
    const foundation::Value& banks = entry["banks"];
    if (!funds.isDictionary() || !banks.isDictionary()) ++damaged;
    if (funds.isDictionary()) {
      for (const auto& [record, moved] : funds.asDictionary()) {
        char* end = nullptr;
        const long n = std::strtol(record.c_str(), &end, 10);
        // Only the written form of a record number: "7", never "07" or "+7".
        if (record.empty() || *end != 0 || n < 0 || n >= kAssetRecords || !moved.isInteger() ||
            std::to_string(n) != record) {
          ++damaged;
          continue;
        }
        one.fundMoved[static_cast<int>(n)] = moved.toInt();
      }
    }
    if (banks.isDictionary()) {
      for (const auto& [key, balance] : banks.asDictionary()) {
        // A key as written: bank/card/currency, printable and short.
        const bool plain = !key.empty() && key.size() <= 64 &&
                           std::all_of(key.begin(), key.end(), [](char ch) {
                             return ch > 0x20 && ch < 0x7F;
                           });
        if (!plain || !balance.isInteger()) {
          ++damaged;
          continue;
        }
        one.bankBalances[key] = balance.toInt();
      }
    }
  }
  return damaged;
}

void RegisterTradeHandlers(ServerCore& s) {
  LoadTradeBooks(s);
  s.on(Role::Trade, kMainTypeTrade, 0, SessionKey);
  s.on(Role::Trade, kMainTypeTrade, 1, TradeLogin);
  s.on(Role::Trade, kMainTypeTrade, 40, ForTradeLogin(BankInfo, 16));
  s.on(Role::Trade, kMainTypeTrade, 41, ForTradeLogin(Transfer, 0));
  s.on(Role::Trade, kMainTypeTrade, 43, ForTradeLogin(Transfer, 0));
  s.on(Role::Trade, kMainTypeTrade, 45, ForTradeLogin(Transfer, 13));
  s.on(Role::Trade, kMainTypeTrade, 46, ForTradeLogin(AssetList, 16));
  s.on(Role::Trade, kMainTypeTrade, 253, Handshake);
  for (Role r : {Role::Verify, Role::Quote}) {
    s.on(r, kMainTypeLogin, 20, Verify);
    s.on(r, kMainTypeLogin, 21, Verify);
  }
}

}  // namespace testserver
