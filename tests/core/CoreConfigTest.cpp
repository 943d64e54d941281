/*
 * Tests how the server address lists and login settings are loaded from the saved file in the
 * documents folder and from the bundled defaults, and checks that the bundled file matches the
 * local server ports. Before each test, the fixture points the bundle and documents directories at
 * a fresh temporary folder and empties the server lists. Each test then writes its own main.cfg
 * and save.cfg before it calls InitCoreConfig. TearDown clears the lists again and removes any log
 * sink a test installed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CDataCenter.h"
#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/LocalServerPorts.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "tests/core/ConfigTestSupport.h"

namespace {

// Turns the list of the given type into plain strings, so the expectations compare string vectors.
std::vector<std::string> Addresses(int type) {
  return ::Addresses(*GetServerList(type));
}

using List = std::vector<std::string>;

class CoreConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::makeDirectories(m_dir.file("bundle"));
    foundation::makeDirectories(m_dir.file("docs"));
    foundation::setBundleDir(m_dir.file("bundle"));
    foundation::setDocumentsDir(m_dir.file("docs"));
    // Empties the lists before loading, so addresses from an earlier test cannot leak into this
    // one.
    ClearServerLists();
    SetLoginInfo("", "");
  }
  void TearDown() override {
    ClearServerLists();
    foundation::setLogSink({});
  }
  void Bundle(const std::string& text) { WriteFileBytes(m_dir.file("bundle/main.cfg"), text); }
  void Saved(const std::string& text) { WriteFileBytes(m_dir.file("docs/save.cfg"), text); }
  TempFolder m_dir;
};

TEST_F(CoreConfigTest, SavedAddressesComeFirstThenBundleDefaults) {
  Bundle(
      "[hq]\nnum=3\nip1=b1:1\nip2=S1:1\nip3=b3:1\nip4=never:1\n"
      "[info]\nip1=i1:1|/f10\nip2=\nip3=i3:1\n"
      "[trade]\nip1=t1:1\ntraderCode=8001\nissmscode=1\nappleId=123456789012\n"
      "defPriceType=2\n");
  Saved(
      "[hq]\nnum=2\nip1=s1:1\nip2=s2:1\nip3=beyond-num:1\nloginname=u1\nloginpwd=secret-pw\n"
      "KLineIndexType=4\ndevicetoken=tok\n");
  // This quote address is added before loading and is expected to be gone afterwards.
  GetServerList(kServerListQuote)->AddIP("stale:1");
  // Set to 1 here; after InitCoreConfig the test expects -1.
  SetPriceNotifyRight(1);

  InitCoreConfig();

  // The saved entries come first, read only up to num=2, so beyond-num is skipped. The bundle
  // entries follow, up to its num=3, so never:1 is skipped. The bundle's S1:1 does not appear
  // beside the saved s1:1.
  EXPECT_EQ(Addresses(kServerListAuth), (List{"s1:1", "s2:1", "b1:1", "b3:1"}));
  EXPECT_EQ(Addresses(kServerListQuote), List{});
  EXPECT_EQ(Addresses(kServerListInfo), (List{"i1:1|/f10"}));  // stops at the empty ip2
  EXPECT_EQ(Addresses(kServerListTrade), (List{"t1:1"}));
  EXPECT_EQ(GetLoginUserName(), "u1");
  EXPECT_EQ(GetLoginPassword(), "secret-pw");
  EXPECT_EQ(GetKLineIndexType(), 4);
  EXPECT_EQ(GetDeviceToken(), "tok");
  EXPECT_EQ(GetPriceNotifyRight(), -1);
  CDataCenter& center = GetDataCenter();
  EXPECT_EQ(center.GetTraderCode(), 8001);
  EXPECT_EQ(center.GetSmsSwitch(), 1);
  EXPECT_EQ(center.GetAppleId(), 123456789012);
  EXPECT_EQ(center.GetDefPriceType(), 2);
}

TEST_F(CoreConfigTest, MissingFilesGiveDefaultsAndTheFirstAuthListCreatesSaveCfg) {
  InitCoreConfig();
  EXPECT_EQ(GetServerList(kServerListAuth)->GetCount(), 0);
  EXPECT_EQ(GetDataCenter().GetTraderCode(), 0);
  EXPECT_TRUE(GetLoginUserName().empty());

  SetServerAddressList("type=6,addr1=a:1");
  // The first auth list that is set creates save.cfg, holding just its single address and num=1.
  EXPECT_EQ(ReadFileBytes(m_dir.file("docs/save.cfg")), "[hq]\nip1=a:1\nnum=1\n");
}

TEST_F(CoreConfigTest, AuthListHoldsAtMostTenAcrossBothFiles) {
  std::string saved = "[hq]\n", bundle = "[hq]\n";
  for (int i = 1; i <= 8; ++i) {
    saved += "ip" + std::to_string(i) + "=s" + std::to_string(i) + ":1\n";
    bundle += "ip" + std::to_string(i) + "=b" + std::to_string(i) + ":1\n";
  }
  Saved(saved);
  Bundle(bundle);
  InitCoreConfig();
  List got = Addresses(kServerListAuth);
  // Eight saved and eight bundled entries are capped at ten: places 0 to 7 are s1 to s8, then come
  // b1 and b2, so got[9] is b2:1.
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[7], "s8:1");
  EXPECT_EQ(got[9], "b2:1");
}

// "save.cfg" keeps the password, but no log line ever shows it.
TEST_F(CoreConfigTest, PasswordNeverReachesTheLog) {
  std::vector<std::string> lines;
  foundation::setLogLevel(foundation::LogLevel::Verbose);
  foundation::setLogSink(
      [&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  Saved("[hq]\nloginname=u1\nloginpwd=pw-4711\nip1=a:1\n");
  InitCoreConfig();
  // Loading, setting lists, resetting state and logging the auth list all write log lines while
  // the sink captures everything at verbose level.
  SetServerAddressList("type=6,addr1=a:1;type=1,addr1=q:1");
  ResetAllCoreState();
  GetServerList(kServerListAuth)->logIPList();
  foundation::setLogSink({});
  foundation::setLogLevel(foundation::LogLevel::Info);

  // The password was still loaded, so its absence from the log is not because it was never read.
  EXPECT_EQ(GetLoginPassword(), "pw-4711");
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_EQ(line.find("pw-4711"), std::string::npos) << line;
}

// The bundled defaults point at the local test server's ports.
TEST(BundledMainCfg, AgreesWithTheLocalServerPorts) {
  MIniFile ini;
  // Reads the bundled file straight from the source tree; the test treats a return of 0 as a
  // successful load.
  ASSERT_EQ(ini.Load(VERDAN_SOURCE_DIR "/resources/main.cfg"), 0);
  auto address = [](int port) {
    return std::string(kLocalServerHost) + ":" + std::to_string(port);
  };
  char out[256];
  EXPECT_GE(ini.GetInt("hq", "num", 10), 1);
  EXPECT_EQ(std::string(ini.GetStringLocked("hq", "ip1", "", out, sizeof out)),
            address(kLocalServerPortAuth));
  EXPECT_EQ(std::string(ini.GetStringLocked("trade", "ip1", "", out, sizeof out)),
            address(kLocalServerPortTrade));
  std::string info = ini.GetStringLocked("info", "ip1", "", out, sizeof out);
  // The info address may carry a suffix after a bar, so only the host and port before it are
  // compared.
  EXPECT_EQ(info.substr(0, info.find('|')), address(kLocalServerPortHttp));
  for (const char* key : {"traderCode", "issmscode", "appleId", "defPriceType"}) {
    EXPECT_STRNE(ini.GetStringLocked("trade", key, "", out, sizeof out), "") << key;
  }
  // The news page: the information host on the web role's port.
  EXPECT_EQ(ini.GetInt("info", "news_port", 0), kLocalServerPortHttp);
  for (const char* key : {"F10_ip", "first_path"}) {
    EXPECT_STRNE(ini.GetStringLocked("info", key, "", out, sizeof out), "") << key;
  }
  int ports[] = {kLocalServerPortAuth,  kLocalServerPortQuote,   kLocalServerPortVerify,
                 kLocalServerPortTrade, kLocalServerPortMessage, kLocalServerPortPriceAlert,
                 kLocalServerPortHttp};
  // Compares each pair once; two equal ports would make two roles share one local server.
  for (size_t i = 0; i < std::size(ports); ++i) {
    for (size_t j = i + 1; j < std::size(ports); ++j) EXPECT_NE(ports[i], ports[j]);
  }
}

}  // namespace
