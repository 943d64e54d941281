#include <algorithm>
#include <string>
#include <vector>

#include "BarsTestSupport.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "core/SendQueues.h"
#include "widgets/RenewingRequest.h"

namespace {

using barstest::BarsTest;

// A screen with a request in two parts (a quote and its chart), as the detail pages send it.
struct AskingScreen {
  RenewingRequest live;
  uint16_t counter = 100;
  std::vector<std::vector<uint16_t>> rounds;  // the codes of every round sent
  AskingScreen() : live([this] { ask(); }) {}
  void ask() {
    live.begin();
    rounds.push_back({live.expect(NextRequestCode(counter)), live.expect(NextRequestCode(counter))});
  }
  uint16_t part(int round, int k) const { return rounds.at(static_cast<size_t>(round)).at(static_cast<size_t>(k)); }
};

class RenewingRequestTest : public BarsTest {
 public:
  // The virtual clock moved on, with the timers due (for the helpers outside the cases).
  static void pass(double seconds) { advance(seconds); }
};

// An error answer keeps what is shown and asks again after a back-off that grows, until an
// answer comes; then it rests. Only the latest round's parts are taken.
TEST_F(RenewingRequestTest, AFailedRoundAsksAgainWithABackOffUntilAnAnswerComes) {
  AskingScreen screen;
  screen.ask();
  EXPECT_FALSE(screen.live.current());
  EXPECT_TRUE(screen.live.takes(screen.part(0, 0)));
  EXPECT_TRUE(screen.live.takes(screen.part(0, 1) | 0x4000));  // the flag bits are not the code
  screen.live.failed();
  advance(0.4);
  EXPECT_EQ(screen.rounds.size(), 1u);
  advance(0.2);
  ASSERT_EQ(screen.rounds.size(), 2u);
  // The first round's answers come late: that round was answered (the error), they change nothing.
  EXPECT_FALSE(screen.live.takes(screen.part(0, 0)));
  screen.live.failed();
  advance(0.9);
  EXPECT_EQ(screen.rounds.size(), 2u);  // the back-off doubled
  advance(0.2);
  ASSERT_EQ(screen.rounds.size(), 3u);
  for (int k = 0; k < 4; ++k) {
    screen.live.failed();
    advance(3.05);
  }
  EXPECT_EQ(screen.rounds.size(), 7u);  // never longer than the longest back-off
  EXPECT_EQ(screen.live.renewals(), 6);
  // One part answered is not a current answer; both are.
  screen.live.answered(screen.part(6, 0));
  EXPECT_FALSE(screen.live.current());
  screen.live.answered(screen.part(6, 1));
  EXPECT_TRUE(screen.live.current());
  EXPECT_EQ(screen.live.notCurrentSince(), 0);
  advance(60);
  EXPECT_EQ(screen.rounds.size(), 7u);
  // Pushes of the subscription still pass; the back-off starts again from its first step.
  EXPECT_TRUE(screen.live.takes(screen.part(6, 1)));
  screen.ask();
  screen.live.failed();
  advance(0.6);
  EXPECT_EQ(screen.rounds.size(), 9u);
}

// A stalled answer (a server that reads and never answers, a connection that dropped or refused)
// is a failure once the time-out passes; a late answer of the same round before the asking again
// is still taken.
TEST_F(RenewingRequestTest, NoAnswerInTimeAsksAgainAndALateAnswerOfTheRoundIsTaken) {
  AskingScreen screen;
  screen.ask();
  advance(5.9);
  EXPECT_EQ(screen.rounds.size(), 1u);
  advance(0.2);  // timed out; asks again after the first back-off
  EXPECT_EQ(screen.rounds.size(), 1u);
  EXPECT_TRUE(screen.live.takes(screen.part(0, 0)));
  screen.live.answered();
  advance(10);
  EXPECT_EQ(screen.rounds.size(), 1u);
  EXPECT_TRUE(screen.live.current());

  screen.ask();
  advance(6.1);
  advance(0.5);
  ASSERT_EQ(screen.rounds.size(), 3u);
  advance(9.1);  // the time-out grew after the lapse
  advance(1.0);
  EXPECT_EQ(screen.rounds.size(), 4u);
  EXPECT_GT(screen.live.notCurrentSince(), 0);
}

// A screen out of sight asks nothing; its next round starts anew. A failure reported after it
// stopped asks nothing either.
TEST_F(RenewingRequestTest, AStoppedScreenNeverAsksAgain) {
  AskingScreen screen;
  screen.ask();
  screen.live.failed();
  screen.live.stop();
  advance(30);
  EXPECT_EQ(screen.rounds.size(), 1u);
  screen.live.failed();
  advance(30);
  EXPECT_EQ(screen.rounds.size(), 1u);
  EXPECT_FALSE(screen.live.active());
  // reset: another item, nothing taken until it asks.
  screen.live.reset();
  EXPECT_FALSE(screen.live.takes(screen.part(0, 0)));
  {
    AskingScreen gone;
    gone.ask();
    gone.live.failed();
  }
  advance(30);  // the timer of a screen that went reaches nobody
}

// The parts of a round replaced while they still wait for their connection never go out: the
// new round's requests are the only ones sent when the connection is back.
TEST_F(RenewingRequestTest, ARoundReplacedWhileQueuedIsWithdrawn) {
  CSocket& quotes = GetCoreSocket(CoreConnection::Quote);
  quotes.ClearBuffers();
  auto queue = [](uint16_t code) {
    std::vector<uint8_t> packet(kPacketHeaderSize + 4, 0);
    const int n = BuildPacket(kMainTypeQuote, 10, 13, 0, code, packet.data(), 4, kCipherNone);
    PushCenterSendQueue(packet.data(), n);
    return n;
  };
  RenewingRequest live;
  live.begin();
  queue(live.expect(0x0101));
  live.begin();
  const int kept = queue(live.expect(0x0102));
  EXPECT_EQ(quotes.GetSendLen(), kept);
  EXPECT_FALSE(live.takes(0x0101));
  EXPECT_TRUE(live.takes(0x0102));
  quotes.ClearBuffers();
}

// A round knows the item it asks about: an answer of the latest round is taken only while the
// screen still shows (or the field still reads) that item; a round begun without one, or reset,
// takes nothing for an item.
TEST_F(RenewingRequestTest, AnAnswerIsTakenOnlyForTheItemItsRoundAskedAbout) {
  RenewingRequest live;
  uint16_t counter = 7;
  live.begin("600036");
  const uint16_t first = live.expect(NextRequestCode(counter));
  live.begin("000001");
  const uint16_t second = live.expect(NextRequestCode(counter));
  struct Case {
    uint16_t code;
    const char* itemNow;
    bool taken;
  };
  const Case cases[] = {{second, "000001", true},
                        {first, "000001", false},   // an abandoned query's
                        {first, "600036", false},   // its item shown again: still an old round
                        {second, "600036", false},  // the item changed since it was asked
                        {second, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemNow);
    EXPECT_EQ(live.takes(c.code, c.itemNow), c.taken) << c.code;
  }
  EXPECT_EQ(live.item(), "000001");
  live.reset();
  EXPECT_EQ(live.item(), "");
  EXPECT_FALSE(live.takes(second, "000001"));
  live.stop();
}

}  // namespace

namespace {

// A round that failed (an error answer or none in time) is told to the screen before it asks
// again, and the screen counts as lapsed until an answer comes; a stopped screen is told nothing.
TEST_F(RenewingRequestTest, AFailedRoundIsToldUntilAnAnswerComes) {
  struct Case {
    const char* name;
    bool byError;  // an error answer, else no answer within the time-out
  };
  for (const Case& c : {Case{"error answer", true}, Case{"no answer", false}}) {
    AskingScreen screen;
    int told = 0;
    screen.live.setOnLapse([&] {
      ++told;
      EXPECT_TRUE(screen.live.lapsed()) << c.name;
    });
    screen.ask();
    EXPECT_FALSE(screen.live.lapsed()) << c.name;
    if (c.byError) screen.live.failed();
    advance(c.byError ? 0.1 : 6.1);
    EXPECT_EQ(told, 1) << c.name;
    // Asking again keeps it lapsed: the screen still holds no answer.
    advance(0.5);
    ASSERT_EQ(screen.rounds.size(), 2u) << c.name;
    EXPECT_TRUE(screen.live.lapsed()) << c.name;
    advance(c.byError ? 6.1 : 9.1);  // a round that lapsed unanswered waits longer
    EXPECT_EQ(told, 2) << c.name;
    screen.live.answered();
    EXPECT_FALSE(screen.live.lapsed()) << c.name;
    // Out of sight: neither a failure nor a time-out is told.
    screen.ask();
    screen.live.stop();
    screen.live.failed();
    advance(20);
    EXPECT_EQ(told, 2) << c.name;
    EXPECT_FALSE(screen.live.lapsed()) << c.name;
  }
}

}  // namespace

namespace {

// A server that answers, only late: the rounds asked again ask the same question, so the answer
// to any of them is the screen's answer, whichever round it was sent for.
struct LateScreen {
  RenewingRequest live;
  std::string item;  // what the screen shows now
  uint16_t counter = 300;
  int parts = 1;
  std::vector<std::vector<uint16_t>> rounds;
  explicit LateScreen(std::string shown, int n = 1) : item(std::move(shown)), parts(n) {
    live.setAsk([this] { ask(); });
  }
  void ask() {
    live.begin(item);
    rounds.emplace_back();
    for (int k = 0; k < parts; ++k) rounds.back().push_back(live.expect(NextRequestCode(counter)));
  }
  // What the screen's observer does with an answer: true when it was shown.
  bool answer(uint16_t code) {
    if (!live.takes(code, item)) return false;
    live.answered(code);
    return true;
  }
  // Lets the rounds lapse unanswered until the screen asked again `n` times.
  void lapse(int n) {
    const int goal = live.renewals() + n;
    for (int guard = 0; live.renewals() < goal && guard < 4000; ++guard) RenewingRequestTest::pass(0.25);
  }
};

TEST_F(RenewingRequestTest, TheLateAnswerOfARoundAskedAgainIsShownWhicheverRoundItAnswers) {
  for (int renewals = 1; renewals <= 8; ++renewals) {
    for (int answered = 0; answered <= renewals; ++answered) {
      SCOPED_TRACE(testing::Message() << renewals << " renewals, round " << answered << " answers");
      LateScreen screen("600036");
      const double startedAt = foundation::Clock::now();
      screen.ask();
      screen.lapse(renewals);
      ASSERT_EQ(screen.rounds.size(), static_cast<size_t>(renewals + 1));
      EXPECT_TRUE(screen.live.lapsed());
      EXPECT_TRUE(screen.answer(screen.rounds[static_cast<size_t>(answered)][0]));
      EXPECT_TRUE(screen.live.current());
      EXPECT_FALSE(screen.live.lapsed());
      // The question was asked from the first round on, and answered now.
      EXPECT_EQ(screen.live.askedSince(), startedAt);
      EXPECT_EQ(screen.live.partAnsweredAt(), foundation::Clock::now());
      // Settled: no more asking, and the other rounds' answers, when they come, are still its own.
      advance(120);
      EXPECT_EQ(screen.rounds.size(), static_cast<size_t>(renewals + 1));
      for (const auto& round : screen.rounds) EXPECT_TRUE(screen.live.takes(round[0], "600036"));
    }
  }
}

// Another item's rounds are never taken, however many times either was asked again, and going
// back to the item does not make its abandoned rounds takeable again.
TEST_F(RenewingRequestTest, ALateAnswerForAnotherItemIsNeverTaken) {
  LateScreen screen("600036");
  screen.ask();
  screen.lapse(3);
  const auto left = screen.rounds;
  screen.item = "000001";
  screen.ask();
  screen.lapse(2);
  for (const auto& round : left) {
    EXPECT_FALSE(screen.answer(round[0]));
    EXPECT_FALSE(screen.live.takes(round[0], "600036"));
    EXPECT_FALSE(screen.live.takes(round[0]));
  }
  EXPECT_FALSE(screen.live.current());
  // Each of the second item's rounds is, though the item is read as it is now.
  for (size_t k = left.size(); k < screen.rounds.size(); ++k) {
    EXPECT_FALSE(screen.live.takes(screen.rounds[k][0], "600036"));
    EXPECT_TRUE(screen.live.takes(screen.rounds[k][0], "000001"));
  }
  const auto second = screen.rounds;
  const double secondAsked = screen.live.askedSince();
  screen.item = "600036";
  advance(1);
  screen.ask();
  EXPECT_GT(foundation::Clock::now(), secondAsked + 1);
  EXPECT_EQ(screen.live.askedSince(), foundation::Clock::now());  // another question from now
  for (const auto& round : second) EXPECT_FALSE(screen.answer(round[0]));
  for (const auto& round : left) EXPECT_FALSE(screen.answer(round[0]));
  EXPECT_FALSE(screen.live.current());
  EXPECT_TRUE(screen.answer(screen.rounds.back()[0]));
  screen.live.stop();
}

// The same item named again by the screen (a refresh) keeps the earlier rounds; a round the screen
// begins without an item (another page, another sort) takes nothing of them, and a round a screen
// without item asks again by itself does.
TEST_F(RenewingRequestTest, OnlyTheSameQuestionKeepsTheEarlierRounds) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    bool byItself;  // the second round asked again by the request, else begun by the screen
    bool kept;
  };
  const Case cases[] = {
      {"refresh of an item", "brokers", "brokers", false, true},
      {"another item", "brokers", "branches of 7", false, false},
      {"a screen's round without item", "", "", false, false},
      {"asked again without item", "", "", true, true},
      {"asked again for an item", "600036", "600036", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LateScreen screen(c.first);
    screen.ask();
    screen.item = c.second;
    if (c.byItself) {
      screen.lapse(1);
    } else {
      screen.ask();
    }
    ASSERT_EQ(screen.rounds.size(), 2u);
    EXPECT_EQ(screen.live.takes(screen.rounds[0][0]), c.kept);
    EXPECT_EQ(screen.answer(screen.rounds[0][0]), c.kept);
    EXPECT_EQ(screen.live.current(), c.kept);
    EXPECT_TRUE(screen.live.takes(screen.rounds[1][0], c.second));
    screen.live.stop();
  }
}

// A round that failed by its answer (an error) was answered: the round asking again keeps none of
// its codes, while those of rounds before it that went unanswered stay.
TEST_F(RenewingRequestTest, ARoundAnsweredWithAnErrorIsNotWaitedForAgain) {
  LateScreen screen("600036", 2);
  screen.ask();
  screen.lapse(1);  // round 0 unanswered
  screen.live.failed();  // round 1's error answer
  screen.lapse(1);
  ASSERT_EQ(screen.rounds.size(), 3u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(screen.live.takes(screen.rounds[0][k]));
    EXPECT_FALSE(screen.live.takes(screen.rounds[1][k]));
    EXPECT_TRUE(screen.live.takes(screen.rounds[2][k]));
  }
  EXPECT_EQ(screen.live.earlierCodes(), 2u);
  screen.live.stop();
}

// Codes no round drew are dropped, and answering one makes nothing current; an earlier round's
// part answers that part only.
TEST_F(RenewingRequestTest, AnAnswerOfNoRoundIsDroppedAndAPartAnswersOnlyItsPart) {
  LateScreen screen("600036", 2);
  screen.ask();
  screen.lapse(2);
  std::vector<uint16_t> drawn;
  for (const auto& round : screen.rounds) drawn.insert(drawn.end(), round.begin(), round.end());
  for (uint16_t code = 0; code < 16384; ++code) {
    if (std::find(drawn.begin(), drawn.end(), code) != drawn.end()) continue;
    ASSERT_FALSE(screen.live.takes(code)) << code;
    ASSERT_FALSE(screen.live.takes(static_cast<uint16_t>(code | 0xC000))) << code;
  }
  screen.live.answered(1);
  EXPECT_FALSE(screen.live.current());
  // The first round's chart answers the latest round's chart; the quote is still awaited.
  EXPECT_TRUE(screen.answer(screen.rounds[0][1]));
  EXPECT_FALSE(screen.live.current());
  EXPECT_TRUE(screen.live.awaits(screen.rounds[2][0]));
  EXPECT_TRUE(screen.live.awaits(screen.rounds[1][0]));  // the same part, asked earlier
  EXPECT_FALSE(screen.live.awaits(screen.rounds[2][1]));
  // A screen that keeps its parts' codes in slots reads an earlier round's as the latest's.
  for (size_t round = 0; round < screen.rounds.size(); ++round)
    for (size_t k = 0; k < 2; ++k) EXPECT_EQ(screen.live.asLatest(screen.rounds[round][k]), screen.rounds[2][k]);
  EXPECT_EQ(screen.live.asLatest(1), 1);
  EXPECT_TRUE(screen.answer(screen.rounds[1][0]));
  EXPECT_TRUE(screen.live.current());
  screen.live.stop();
  // Another item's codes are no part of it.
  const auto left = screen.rounds;
  screen.item = "000001";
  screen.ask();
  EXPECT_EQ(screen.live.asLatest(left[0][0]), left[0][0]);
  screen.live.stop();
}

// However long the server stays silent, the request waits a bounded time-out, asks again, and
// remembers a bounded number of earlier codes: the latest ones, across the counter's wrap.
TEST_F(RenewingRequestTest, ThousandsOfRenewalsKeepTheTimeOutAndTheCodesBounded) {
  LateScreen screen("600036");
  screen.ask();
  std::vector<double> askedAt{foundation::Clock::now()};
  for (int i = 0; i < 3000; ++i) {
    const size_t before = screen.rounds.size();
    for (int guard = 0; screen.rounds.size() == before && guard < 300; ++guard) advance(0.25);
    ASSERT_EQ(screen.rounds.size(), before + 1);
    askedAt.push_back(foundation::Clock::now());
    ASSERT_LE(screen.live.earlierCodes(), RenewingRequest::kEarlierKept);
  }
  // 6 + 0.5, 9 + 1, 13.5 + 2, 20.25 + 3, 30.4 + 3, 45.6 + 3, then 60 + 3 each time.
  EXPECT_NEAR(askedAt[1] - askedAt[0], 6.5, 0.3);
  EXPECT_NEAR(askedAt[2] - askedAt[1], 10, 0.3);
  EXPECT_NEAR(askedAt[3] - askedAt[2], 15.5, 0.3);
  EXPECT_NEAR(askedAt[4] - askedAt[3], 23.25, 0.3);
  EXPECT_NEAR(askedAt[5] - askedAt[4], 33.375, 0.3);
  EXPECT_NEAR(askedAt[6] - askedAt[5], 48.5625, 0.3);
  EXPECT_NEAR(askedAt.back() - askedAt[askedAt.size() - 2], 63, 0.3);
  EXPECT_NEAR(screen.live.patience(), 63, 1e-9);
  EXPECT_EQ(screen.live.earlierCodes(), RenewingRequest::kEarlierKept);
  const size_t n = screen.rounds.size();
  for (size_t k = n - 1 - RenewingRequest::kEarlierKept; k < n; ++k)
    EXPECT_TRUE(screen.live.takes(screen.rounds[k][0], "600036")) << k;
  // Older ones are forgotten, unless the wrapped counter drew the same code again since.
  std::vector<uint16_t> recent;
  for (size_t k = n - 1 - RenewingRequest::kEarlierKept; k < n; ++k) recent.push_back(screen.rounds[k][0]);
  for (size_t k = 0; k + 1 + RenewingRequest::kEarlierKept < n; ++k) {
    const uint16_t code = screen.rounds[k][0];
    if (std::find(recent.begin(), recent.end(), code) == recent.end())
      ASSERT_FALSE(screen.live.takes(code)) << k;
  }
  // An answer settles it and the time-out starts from its first step again.
  EXPECT_TRUE(screen.answer(screen.rounds[n - 5][0]));
  EXPECT_TRUE(screen.live.current());
  screen.ask();
  advance(6.1);
  EXPECT_TRUE(screen.live.lapsed());
  screen.live.stop();
}

// A part of a round replaced while it still waited for its connection was withdrawn: it never
// goes out, so it is not waited for either, even for the same item.
TEST_F(RenewingRequestTest, AWithdrawnPartIsNotWaitedFor) {
  CSocket& quotes = GetCoreSocket(CoreConnection::Quote);
  quotes.ClearBuffers();
  auto queue = [](uint16_t code) {
    std::vector<uint8_t> packet(kPacketHeaderSize + 4, 0);
    PushCenterSendQueue(packet.data(),
                        BuildPacket(kMainTypeQuote, 10, 13, 0, code, packet.data(), 4, kCipherNone));
  };
  RenewingRequest live;
  live.begin("600036");
  live.expect(0x0201);  // went out (never queued here)
  queue(live.expect(0x0202));
  live.begin("600036");
  queue(live.expect(0x0203));
  EXPECT_TRUE(live.takes(0x0201));
  EXPECT_FALSE(live.takes(0x0202));
  EXPECT_TRUE(live.takes(0x0203));
  EXPECT_EQ(live.earlierCodes(), 1u);
  quotes.ClearBuffers();
  live.stop();
}

// A server whose every answer comes 13-45 s late, later than the first time-outs: the screen asks
// again meanwhile, and also asks the same item again of itself (its 15-second refresh), yet the
// first answer to come fills it, whichever request it answers, within the lateness. While no
// answer comes each time-out is longer than the last (not held under a late server's lateness).
TEST_F(RenewingRequestTest, AServerLateByMoreThanTheTimeOutFillsWithItsFirstAnswer) {
  for (double late : {13.0, 20.0, 22.5, 25.0, 45.0}) {
    SCOPED_TRACE(testing::Message() << "answers " << late << " s late");
    LateScreen screen("沪深A股 page 1");
    std::vector<double> sentAt;
    std::vector<bool> answered;
    std::vector<double> timeouts{screen.live.timeout()};
    double filledAt = -1;
    size_t roundsAtFill = 0;
    screen.ask();
    const double opened = foundation::Clock::now();
    for (int step = 0; step < 600; ++step) {  // 150 s
      const double now = foundation::Clock::now();
      if (step > 0 && step % 60 == 0) screen.ask();  // the refresh
      sentAt.resize(screen.rounds.size(), now);
      answered.resize(screen.rounds.size(), false);
      if (filledAt < 0 && screen.live.timeout() != timeouts.back())
        timeouts.push_back(screen.live.timeout());
      for (size_t k = 0; k < sentAt.size(); ++k) {
        if (answered[k] || now < sentAt[k] + late) continue;
        answered[k] = true;  // the server answers each request once
        EXPECT_TRUE(screen.answer(screen.rounds[k][0])) << "round " << k;
        EXPECT_TRUE(screen.live.current());
        if (filledAt >= 0) continue;
        filledAt = now - opened;
        roundsAtFill = screen.rounds.size();
        EXPECT_EQ(k, 0u) << "the first request is answered first";
      }
      advance(0.25);
    }
    // (Times read off the clock's sums, which round: a millionth to spare.)
    EXPECT_GE(filledAt, late - 1e-6);
    EXPECT_LE(filledAt, late + 0.25);
    ASSERT_GE(timeouts.size(), 2u);
    for (size_t k = 1; k < timeouts.size(); ++k) EXPECT_GT(timeouts[k], timeouts[k - 1]);
    // Only a few requests went out while it waited.
    EXPECT_LE(roundsAtFill, late < 30 ? 4u : 6u);
    screen.live.stop();
  }
}

// What a request asks is its types and its body, whatever code it goes under and whichever page
// sends it: the same page built again (a refresh) asks the same, another page or sort another.
TEST(RenewingRequestQuestion, IsTheRequestsTypesAndBodyNotItsCode) {
  auto packet = [](uint8_t child, uint16_t code, uint8_t pageId, std::vector<uint8_t> body) {
    std::vector<uint8_t> p(kPacketHeaderSize + body.size(), 0);
    PacketHeader h;
    h.bodyLen = static_cast<uint16_t>(body.size());
    h.PageID = pageId;
    h.MainType = kMainTypeQuote;
    h.ChildType = child;
    h.RequestCode = code;
    h.Write(p.data());
    std::copy(body.begin(), body.end(), p.begin() + kPacketHeaderSize);
    return p;
  };
  auto question = [](const std::vector<uint8_t>& p) {
    return RenewingRequest::QuestionOf(p.data(), static_cast<int>(p.size()));
  };
  const std::string page = question(packet(17, 101, 12, {101, 1, 0, 0, 0, 25, 0}));
  EXPECT_FALSE(page.empty());
  EXPECT_EQ(question(packet(17, 0x3fff, 12, {101, 1, 0, 0, 0, 25, 0})), page);
  EXPECT_EQ(question(packet(17, 102, 9, {101, 1, 0, 0, 0, 25, 0})), page);
  EXPECT_NE(question(packet(17, 101, 12, {101, 1, 0, 25, 0, 25, 0})), page);  // the next page
  EXPECT_NE(question(packet(17, 101, 12, {101, 1, 3, 0, 0, 25, 0})), page);   // another sort
  EXPECT_NE(question(packet(33, 101, 12, {101, 1, 0, 0, 0, 25, 0})), page);   // another request
  EXPECT_NE(question(packet(17, 101, 12, {101, 1, 0, 0, 0, 25})), page);
  // A body that differs only past a zero byte is another question too.
  EXPECT_NE(question(packet(17, 101, 12, {101, 0, 1})), question(packet(17, 101, 12, {101, 0, 2})));
  // No packet, or one shorter than its header, asks nothing.
  const uint8_t cut[4] = {};
  EXPECT_EQ(RenewingRequest::QuestionOf(nullptr, 40), "");
  EXPECT_EQ(RenewingRequest::QuestionOf(cut, 4), "");
}

}  // namespace
