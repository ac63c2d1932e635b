/*
 * Drives a ScriptedService through its packet sink and checks what a scripted key, an unscripted
 * key and a removed script each put there. The packets are checked right after send, so the
 * handler and its answers must have run before send returns.
 */
#include "platform/service/scripted_service.h"

#include <gtest/gtest.h>

namespace service {
namespace {

TcpCommand command(int64_t seq, const std::string& super, const std::string& cmd) {
  TcpCommand c;
  c.seq = seq;
  c.superCommand = super;
  c.command = cmd;
  c.version = "9.8";
  return c;
}

TEST(ScriptedServiceTest, AnswersScriptsAndRefusesUnknownCommands) {
  ScriptedService service;
  std::vector<TcpPacket> got;
  service.setPacketSink([&](const TcpPacket& p) { got.push_back(p); });
  // The checks below expect the reply to take its seq, key and version from c, while the notify
  // has to name its own key.
  service.on("multimedia:join", [](const TcpCommand& c, ScriptedService& s) {
    s.reply(c, 200, "<ok/>", {{"cid", "7"}});
    TcpPacket n;
    n.superCommand = "multimedia";
    n.command = "member_joined";
    s.notify(n);
  });
  service.send(command(11, "multimedia", "join"));
  service.send(command(12, "multimedia", "leave"));
  // Two packets come from join and one refusal from leave.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_FALSE(got[0].notify);
  EXPECT_EQ(got[0].seq, 11);
  EXPECT_EQ(got[0].code, 200);
  EXPECT_EQ(got[0].key(), "multimedia:join");
  EXPECT_EQ(got[0].version, "9.8");
  EXPECT_EQ(got[0].heads, (Heads{{"cid", "7"}}));
  EXPECT_TRUE(got[1].notify);
  EXPECT_EQ(got[1].key(), "multimedia:member_joined");
  EXPECT_EQ(got[2].seq, 12);
  EXPECT_EQ(got[2].code, kUnknownCommandCode);
  EXPECT_EQ(got[2].body, "unknown command multimedia:leave");
  // A removed script is unknown again.
  service.on("multimedia:join", nullptr);
  service.send(command(13, "multimedia", "join"));
  EXPECT_EQ(got.back().code, kUnknownCommandCode);
}

}  // namespace
}  // namespace service
