// The engine link's door: only a process of the host's own user that brings
// the engine's token gets in.
#include "platform/host/engine_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/hostlink/engine_token.h"

namespace devhost {
namespace {

using engine::testing::qtApp;
using engine::testing::waitUntil;

// Child exit codes.
constexpr int kRefused = 0;      // connected, then the host closed at once
constexpr int kNotRefused = 10;  // the connection stayed open
constexpr int kNoConnect = 11;
constexpr int kNoSetuid = 12;

// Connects to `path` as `uid` in a child process; returns the child's exit code.
int connectAs(uid_t uid, const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(kNoSetuid);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) _exit(kNoConnect);
    pollfd p{fd, POLLIN, 0};
    char byte;
    if (poll(&p, 1, 5000) == 1 && read(fd, &byte, 1) == 0) _exit(kRefused);
    _exit(kNotRefused);
  }
  int status = -1;
  EXPECT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EngineLinkTest, RefusesPeersOfAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another uid; checkPeer is tested alone";
  qtApp();
  // An open folder and socket, so that only the peer check stands in the way.
  QTemporaryDir dir;
  ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
  const std::string path = dir.filePath("engine-1.sock").toStdString();
  ChannelRegistry registry;
  EngineLink link({1, "/page", "zh", path}, registry);
  ASSERT_EQ(chmod(path.c_str(), 0777), 0);
  bool connected = false;
  QObject::connect(&link, &EngineLink::connected, [&] { connected = true; });

  EXPECT_EQ(connectAs(65534, path), kRefused);
  EXPECT_FALSE(connected);
  EXPECT_FALSE(link.isConnected());
  EXPECT_FALSE(link.isGone());
  // The engine itself still gets in afterwards.
  auto engine = engine::HostConnection::open(QString::fromStdString(path), link.token(), 2000);
  ASSERT_TRUE(waitUntil([&] { return connected; }));
  EXPECT_TRUE(link.isConnected());
}

// A process of the same user that comes first takes no engine's place: it
// gets nothing unless its first message is the engine's token.
TEST(EngineLinkTest, AConnectionWithoutTheTokenTakesNoPlace) {
  qtApp();
  QTemporaryDir dir;
  const std::string path = dir.filePath("engine-2.sock").toStdString();
  ChannelRegistry registry;
  int served = 0;
  registry.setHandler("app/ping", [&](EngineId, const uint8_t*, size_t, channels::BinaryReply reply) {
    ++served;
    reply(reinterpret_cast<const uint8_t*>("pong"), 4);
  });
  EngineLink link({2, "/page", "zh", path}, registry);
  ASSERT_EQ(link.token().size(), 64u);
  EXPECT_NE(link.token(), EngineLink({3, "/page", "zh", dir.filePath("engine-3.sock").toStdString()},
                                     registry).token());
  bool connected = false;
  QObject::connect(&link, &EngineLink::connected, [&] { connected = true; });
  const QString socket = QString::fromStdString(path);
  struct Case {
    const char* name;
    std::string token;
  };
  const Case cases[] = {
      {"no token", ""},
      {"a wrong token", std::string(64, '0')},
      {"a prefix of the token", link.token().substr(0, 32)},
      {"the token and more", link.token() + "0"},
  };
  for (const auto& c : cases) {
    auto intruder = engine::HostConnection::open(socket, c.token, 2000);
    bool closed = false;
    QObject::connect(intruder.get(), &engine::HostConnection::lost, [&] { closed = true; });
    bool answered = false;
    std::string answer;
    intruder->messenger().send("app/ping", nullptr, 0, [&](const uint8_t* data, size_t size) {
      answered = true;
      if (data) answer.assign(reinterpret_cast<const char*>(data), size);
    });
    ASSERT_TRUE(waitUntil([&] { return closed && answered; })) << c.name;
    EXPECT_TRUE(answer.empty()) << c.name;
    EXPECT_FALSE(connected) << c.name;
    EXPECT_FALSE(link.isConnected()) << c.name;
  }
  // The token after another first message does not count.
  {
    auto intruder = engine::HostConnection::open(socket, "", 2000);
    bool closed = false;
    QObject::connect(intruder.get(), &engine::HostConnection::lost, [&] { closed = true; });
    const std::string& token = link.token();
    intruder->messenger().send(hostlink::kEngineTokenChannel,
                               reinterpret_cast<const uint8_t*>(token.data()), token.size());
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_FALSE(connected);
  }
  EXPECT_EQ(served, 0);
  EXPECT_FALSE(link.isGone());
  // The engine with its token still gets in, and is served.
  auto engine = engine::HostConnection::open(socket, link.token(), 2000);
  ASSERT_TRUE(waitUntil([&] { return connected; }));
  bool answered = false;
  engine->messenger().send("app/ping", nullptr, 0, [&](const uint8_t*, size_t) { answered = true; });
  ASSERT_TRUE(waitUntil([&] { return answered; }));
  EXPECT_EQ(served, 1);
}

// What the engine sent before the host ends it is served and answered before
// the connection closes: the host ending a window straight after its request
// to close (or at any other moment) loses none of the log lines it has said.
// What the engine says once the connection is closed is not served.
TEST(EngineLinkTest, WhatTheEngineSentBeforeTheHostEndsItIsServed) {
  qtApp();
  QTemporaryDir dir;
  ChannelRegistry registry;
  EngineLink* ending = nullptr;
  std::vector<std::string> served;
  registry.setHandler("app/close", [&](EngineId, const uint8_t*, size_t,
                                       channels::BinaryReply reply) {
    served.push_back("close");
    ending->shutdown(QStringLiteral("the window asked to close"));
    reply(nullptr, 0);
  });
  registry.setHandler("app/log", [&](EngineId, const uint8_t* data, size_t size,
                                     channels::BinaryReply reply) {
    served.emplace_back(reinterpret_cast<const char*>(data), size);
    reply(reinterpret_cast<const uint8_t*>("logged"), 6);
  });
  enum class End { onRequest, whileUnread };
  const struct {
    const char* name;
    End end;
    std::vector<std::string> served;
  } cases[] = {
      // The request and the lines after it come in one read.
      {"the engine asks to close, then logs", End::onRequest,
       {"close", "line 1", "line 2", "line 3"}},
      // The lines wait in the socket, not yet read, when the host ends it.
      {"the host ends the engine with lines unread", End::whileUnread,
       {"line 1", "line 2", "line 3"}},
  };
  EngineId id = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    served.clear();
    const std::string path = dir.filePath(QString("engine-%1.sock").arg(id)).toStdString();
    EngineLink link({id++, "/page", "zh", path}, registry);
    ending = &link;
    bool gone = false;
    QObject::connect(&link, &EngineLink::gone, [&] { gone = true; });
    auto engine = engine::HostConnection::open(QString::fromStdString(path), link.token(), 2000);
    ASSERT_TRUE(waitUntil([&] { return link.isConnected(); }));
    bool lost = false;
    QObject::connect(engine.get(), &engine::HostConnection::lost, [&] { lost = true; });
    if (c.end == End::onRequest) engine->messenger().send("app/close", nullptr, 0);
    std::vector<std::string> answers;
    for (const char* line : {"line 1", "line 2", "line 3"})
      engine->messenger().send("app/log", reinterpret_cast<const uint8_t*>(line),
                               std::strlen(line), [&](const uint8_t* data, size_t size) {
                                 answers.emplace_back(data ? reinterpret_cast<const char*>(data)
                                                           : "",
                                                      size);
                               });
    if (c.end == End::whileUnread) {
      // In the host's socket, not yet read: the event loop has not run.
      ASSERT_TRUE(engine->messenger().socket()->waitForBytesWritten(2000));
      link.shutdown(QStringLiteral("the host ends the window"));
    }
    ASSERT_TRUE(waitUntil([&] { return lost && answers.size() == 3; }));
    EXPECT_TRUE(gone);
    EXPECT_FALSE(link.isConnected());
    EXPECT_EQ(served, c.served);
    EXPECT_EQ(answers, (std::vector<std::string>{"logged", "logged", "logged"}));
    // Said once the host has closed: not served, answered empty.
    bool answered = false;
    engine->messenger().send("app/log", reinterpret_cast<const uint8_t*>("late"), 4,
                             [&](const uint8_t* data, size_t) { answered = !data; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(served, c.served);
  }
}

}  // namespace
}  // namespace devhost
