/*
 * Drives the router between a scripted service and a recording delivery function, without engine
 * processes. A command goes through sendCommand() to the service; the reply comes back through
 * onPacket() and is matched to its engine by seq, while a notification is matched by its
 * "super:command" key. The fixture joins the two ends and keeps what passed: sent holds the
 * "im:echo" commands that reached the service, delivered the packets handed to engines. Tests set
 * answer to false when a command has to stay pending.
 */
#include "platform/host/command_router.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/service/scripted_service.h"

namespace devhost {
namespace {

using service::TcpCommand;
using service::TcpPacket;

// A seq of 0 means the command has no number yet; sendCommand() then picks one and returns it.
TcpCommand command(const std::string& super, const std::string& cmd, int64_t seq = 0) {
  TcpCommand c;
  c.superCommand = super;
  c.command = cmd;
  c.seq = seq;
  return c;
}

TcpPacket notify(const std::string& super, const std::string& cmd) {
  TcpPacket p;
  p.notify = true;
  p.superCommand = super;
  p.command = cmd;
  return p;
}

// The service is declared before the router, which is built with a reference to it and so has to
// be destroyed first.
class CommandRouterTest : public ::testing::Test {
 protected:
  CommandRouterTest() : router(service) {
    service.setPacketSink([this](const TcpPacket& p) { router.onPacket(p); });
    router.setDelivery([this](EngineId e, const TcpPacket& p) { delivered.emplace_back(e, p); });
    // The reply is given inside the handler, so with answer set a reply has been delivered by the
    // time sendCommand() returns, and tests can check without waiting.
    service.on("im:echo", [this](const TcpCommand& c, service::ScriptedService& s) {
      sent.push_back(c);
      if (answer) s.reply(c, 200, c.body);
    });
  }
  std::vector<std::pair<EngineId, int64_t>> deliveredSeqs() const {
    std::vector<std::pair<EngineId, int64_t>> out;
    for (const auto& [e, p] : delivered) out.emplace_back(e, p.seq);
    return out;
  }

  service::ScriptedService service;
  CommandRouter router;
  bool answer = true;
  std::vector<TcpCommand> sent;
  std::vector<std::pair<EngineId, TcpPacket>> delivered;
};

TEST_F(CommandRouterTest, SequenceNumbersAreUniqueAndSkipPendingOnes) {
  answer = false;
  EXPECT_EQ(router.nextSeq(), 1);
  // An engine may number a command itself; the host then never gives that number out.
  router.sendCommand(1, command("im", "echo", 3));
  // 1 was given out above and 3 is held by the engine's command.
  std::set<int64_t> seen{1, 3};
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(seen.insert(router.nextSeq()).second);
  // Numbering goes on above the engine's 3: twenty calls take 4 to 23, so the next is 24. Filling
  // in the 2 first would have ended at 22 and given 23 here.
  EXPECT_EQ(router.sendCommand(2, command("im", "echo")), 24);
}

TEST_F(CommandRouterTest, RepliesGoOnlyToTheSender) {
  const int64_t a = router.sendCommand(1, command("im", "echo"));
  const int64_t b = router.sendCommand(2, command("im", "echo"));
  EXPECT_EQ(deliveredSeqs(), (std::vector<std::pair<EngineId, int64_t>>{{1, a}, {2, b}}));
  EXPECT_EQ(router.pendingCommands(), 0u);
  // A reply whose seq is no longer pending reaches nobody.
  TcpPacket late;
  // The seq was valid once, but its reply above has already used it up.
  late.seq = a;
  late.superCommand = "im";
  late.command = "echo";
  router.onPacket(late);
  EXPECT_EQ(delivered.size(), 2u);
  // An unknown command is answered by the service with its error code.
  router.sendCommand(1, command("im", "unknown"));
  // Error replies take the same way back as good ones, by the seq of the pending command.
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered.back().first, 1);
  EXPECT_EQ(delivered.back().second.code, service::kUnknownCommandCode);
}

TEST_F(CommandRouterTest, NotifiesGoToEveryRegisteredEngine) {
  router.registerReceiver(1, {"im:msg", "im:state"});
  router.registerReceiver(2, {"im:msg"});
  router.registerReceiver(2, {"im:msg"});  // twice is once
  struct Case {
    const char* key;
    std::vector<EngineId> engines;
  };
  const Case cases[] = {{"im:msg", {1, 2}}, {"im:state", {1}}, {"im:other", {}}};
  for (const auto& c : cases) {
    // Each row starts from an empty list, as delivered would otherwise still hold the packets of
    // the row before.
    delivered.clear();
    const auto colon = std::string(c.key).find(':');
    router.onPacket(
        notify(std::string(c.key).substr(0, colon), std::string(c.key).substr(colon + 1)));
    std::vector<EngineId> got;
    for (const auto& [e, p] : delivered) got.push_back(e);
    // Compared as lists, so engine 1 has to come before engine 2, and an engine that registered
    // twice must appear once.
    EXPECT_EQ(got, c.engines) << c.key;
  }
}

TEST_F(CommandRouterTest, DroppedEngineLosesKeysAndReplies) {
  answer = false;
  router.registerReceiver(1, {"im:msg"});
  router.registerReceiver(2, {"im:msg"});
  const int64_t seq = router.sendCommand(1, command("im", "echo"));
  router.dropEngine(1);
  EXPECT_EQ(router.receiversOf("im:msg"), std::vector<EngineId>{2});
  EXPECT_EQ(router.pendingCommands(), 0u);
  // The service answers after the engine has gone. With the pending entry dropped, the reply has
  // nobody to go to.
  service.reply(sent.back(), 200);
  EXPECT_TRUE(delivered.empty());
  // Its seq is free again for another engine.
  EXPECT_NO_THROW(router.sendCommand(2, command("im", "echo", seq)));
}

TEST_F(CommandRouterTest, RefusesWhatItCannotRoute) {
  answer = false;
  router.sendCommand(1, command("im", "echo", 50));
  // A retry by the same engine keeps its seq; another engine may not take it.
  EXPECT_NO_THROW(router.sendCommand(1, command("im", "echo", 50)));
  EXPECT_THROW(router.sendCommand(2, command("im", "echo", 50)), CommandRejected);
  EXPECT_THROW(router.sendCommand(1, command("", "echo")), CommandRejected);
  EXPECT_THROW(router.sendCommand(1, command("im", "")), CommandRejected);
  // In turn: no colon, nothing before the colon, a key longer than the limit, and a good key next
  // to a bad one.
  const std::vector<std::string> badKeys[] = {
      {"nocolon"},
      {":command"},
      {std::string(CommandRouter::kMaxKeyLength, 'k') + ":x"},
      {"im:fine", "broken"}};
  for (const auto& keys : badKeys) EXPECT_THROW(router.registerReceiver(3, keys), CommandRejected);
  // A refused list registers none of its keys.
  EXPECT_TRUE(router.receiversOf("im:fine").empty());
  std::vector<std::string> many;
  // The "<=" makes one key more than the limit. After pop_back() the list is exactly at the limit
  // and has to be accepted.
  for (size_t i = 0; i <= CommandRouter::kMaxKeysPerEngine; ++i)
    many.push_back("k:" + std::to_string(i));
  EXPECT_THROW(router.registerReceiver(3, many), CommandRejected);
  EXPECT_TRUE(router.receiversOf("k:0").empty());
  many.pop_back();
  EXPECT_NO_THROW(router.registerReceiver(3, many));
}

TEST_F(CommandRouterTest, DelayedCommandsWaitForTheDeferral) {
  std::vector<std::pair<double, std::function<void()>>> deferred;
  // Keeps the delayed work instead of running it, so the test decides when the delay is over.
  router.setDefer(
      [&](double ms, std::function<void()> run) { deferred.emplace_back(ms, std::move(run)); });
  TcpCommand c = command("im", "echo");
  c.delayInMillis = 250;
  router.sendCommand(1, c);
  ASSERT_EQ(deferred.size(), 1u);
  EXPECT_EQ(deferred[0].first, 250);
  EXPECT_TRUE(sent.empty());
  // Running the kept function sends the command, and as the service answers at once, the reply is
  // there too.
  deferred[0].second();
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(delivered.size(), 1u);
  // A delayed command of an engine that went meanwhile is not sent.
  router.sendCommand(2, c);
  router.dropEngine(2);
  // The check for the engine has to be made when the delay ends: engine 2 was still there when the
  // command was handed in.
  deferred[1].second();
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace devhost
