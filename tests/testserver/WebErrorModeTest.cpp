// The web port's misbehaving mode (--web-error): the first pages asked answer the status with an
// empty body, then the pages come as ever; the mode ended, nothing errs.
#include <gtest/gtest.h>

#include <string>

#include "testserver/HttpPages.h"
#include "testserver/Market.h"
#include "testserver/ServerCore.h"

namespace {

TEST(WebErrorMode, TheFirstPagesAnswerTheStatusEmptyThenThePagesCome) {
  testserver::Market m(3, 20261209, 10 * 60 + 30);
  testserver::SetWebErrorAnswers(503, 2);
  for (int i = 0; i < 2; ++i) {
    const std::string answer = testserver::HttpAnswer(m, "/hpf10/xltxt.aspx");
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 ", 0), 0u) << i;
    EXPECT_NE(answer.find("Content-Length: 0\r\n"), std::string::npos) << i;
    EXPECT_EQ(answer.substr(answer.size() - 4), "\r\n\r\n") << i;
  }
  EXPECT_EQ(testserver::HttpAnswer(m, "/hpf10/xltxt.aspx").rfind("HTTP/1.1 200 ", 0), 0u);
  testserver::SetWebErrorAnswers(500, 5);
  testserver::SetWebErrorAnswers(500, 0);
  EXPECT_EQ(testserver::HttpAnswer(m, "/hpf10/xltxt.aspx").rfind("HTTP/1.1 200 ", 0), 0u);
}

}  // namespace
