// The receiver box's control-link end as the dev host runs it: it hands its
// port and a key of this run to the configuration, reads the window's frames
// with that key, and asks for remote input only when told to.
#include "platform/host/cast_link_box_standin.h"

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/casting/link/link_cipher.h"
#include "app/casting/link/link_frame.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/service/dynamic_config.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// The window's end, as far as the box can tell: frames with the key.
class WindowEnd {
 public:
  // Connects within five seconds or records a failure, then collects the action of each frame the
  // box sends.
  WindowEnd(const std::string& host, uint16_t port, std::string key) : key_(std::move(key)) {
    socket_.connectToHost(QString::fromStdString(host), port);
    EXPECT_TRUE(socket_.waitForConnected(5000));
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
      const QByteArray bytes = socket_.readAll();
      // A read may end in the middle of a frame. The splitter is a member, so it lives on between
      // reads and can join the pieces.
      for (const std::string& line : lines_.push(std::string_view(bytes.constData(), bytes.size()))) {
        // Undoes what send() does, in reverse: Base64 first, then the cipher with the same key and
        // IV.
        const auto decoded = cast_link::decodeFrame(line, [this](const std::string& text) {
          return std::optional<std::string>(aesCbcDecrypt(key_, configuredLinkIv(), base64Decode(text)));
        });
        // A line that does not decode is left out of heard; a message without an action is
        // recorded as an empty string.
        if (decoded.message) heard.push_back(decoded.message->value("action", ""));
      }
    });
  }
  void send(const std::string& action) {
    const Json inner = {{"method", "uibc"}, {"action", action}, {"timestamp", 5}};
    // The JSON is encrypted, then written as Base64, then framed. The frame gets the same 5 that
    // the message has as its timestamp.
    const std::string frame =
        cast_link::encodeFrame(5, base64Encode(aesCbcEncrypt(key_, configuredLinkIv(), inner.dump())));
    // write() puts the bytes in the socket's buffer. They go out as events are handled, which is
    // why the tests call waitUntil() after sending.
    socket_.write(frame.data(), static_cast<qint64>(frame.size()));
  }
  std::vector<std::string> heard;

 private:
  std::string key_;
  QTcpSocket socket_;
  cast_link::LineSplitter lines_;
};

TEST(CastLinkBoxStandinTest, TheConfigurationNamesItsPortAndAFreshKeyWhichItReads) {
  engine::testing::qtApp();
  service::DynamicConfig config;
  service::DynamicConfig other;
  // Each box writes its port and key into the configuration it is given, so two boxes need two
  // configurations for their keys to be compared.
  CastLinkBoxStandin box("127.0.0.1", config);
  CastLinkBoxStandin second("127.0.0.1", other);
  ASSERT_TRUE(config.value(CastLinkBoxStandin::kPortKey));
  EXPECT_EQ(*config.value(CastLinkBoxStandin::kPortKey), box.port());
  const std::string key = config.value(CastLinkBoxStandin::kKeyKey).value_or("").get<std::string>();
  // Sixteen bytes is the key length of AES-128.
  EXPECT_EQ(key.size(), 16u);
  EXPECT_NE(key, other.value(CastLinkBoxStandin::kKeyKey)->get<std::string>()) << "a key per run";

  std::vector<std::string> actions;
  box.onAction = [&actions](const std::string& a) { actions.push_back(a); };
  WindowEnd window("127.0.0.1", box.port(), key);
  window.send("hello");
  window.send("heartbeat");
  // Box and window share this thread, so neither gets anywhere unless events are run here.
  ASSERT_TRUE(engine::testing::waitUntil([&] { return box.actions().size() == 2; }));
  EXPECT_EQ(box.actions(), (std::vector<std::string>{"hello", "heartbeat"}));
  // The callback has to see the same actions in the same order as the box's own list.
  EXPECT_EQ(actions, box.actions());
  // Asked for nothing, it says nothing.
  EXPECT_TRUE(window.heard.empty());
}

TEST(CastLinkBoxStandinTest, AskedToItAsksOnHelloAndStartsInputOnceGranted) {
  engine::testing::qtApp();
  service::DynamicConfig config;
  CastLinkBoxStandin box("127.0.0.1", config);
  // Set before the window says hello, because hello is what makes the box ask.
  box.askForRemoteInput("Dev Room", Json{{"type", "mouse_move"}});
  WindowEnd window("127.0.0.1", box.port(), config.value(CastLinkBoxStandin::kKeyKey)->get<std::string>());
  window.send("hello");
  // Until the window agrees, the question is the one frame it hears.
  ASSERT_TRUE(engine::testing::waitUntil([&] { return window.heard.size() == 1; }));
  EXPECT_EQ(window.heard, (std::vector<std::string>{"ask_uibc"}));
  window.send("agree_uibc");
  // Agreeing brings two more frames, the start and then the input event: 1 + 2 = 3.
  ASSERT_TRUE(engine::testing::waitUntil([&] { return window.heard.size() == 3; }));
  EXPECT_EQ(window.heard, (std::vector<std::string>{"ask_uibc", "start_uibc", "generic_event"}));
}

}  // namespace
}  // namespace devhost
