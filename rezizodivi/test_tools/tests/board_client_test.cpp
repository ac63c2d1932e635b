// Two board participants in two processes over the rezizodivi library, on one board through the
// test message-bus server on loopback: what the master draws reaches a late participant whole,
// images included; a lost connection is mended; the participant follows the master; the
// conference's clock offset moves the time stamps; only the master's end sends a release.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mqzclient/tests/mqz_test_broker.h"
#include "quic/test_tools/test_certificates.h"
#include "rezizodivi/api/builders.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/test_tools/tests/board_process.h"

namespace {

using boardtest::BoardProcess;
using namespace std::chrono_literals;

const char kMaster[] =
    R"({"rezizodiviId":"board","localUserName":"ann","sponsorUserName":"ann","roomId":"7","confId":"",)"
    R"("confUserId":"1","devType":"3","startService":true})";
const char kParticipant[] =
    R"({"rezizodiviId":"board","localUserName":"bob","sponsorUserName":"ann","roomId":"7","confId":"",)"
    R"("confUserId":"2","devType":"3","startService":false})";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The svg element of page `id` in an exported package, or empty.
std::string pageOf(const std::string& package, const std::string& id) {
  const auto at = package.find("<svg id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const auto selfClosed = package.find("/>", at), open = package.find('>', at);
  if (selfClosed != std::string::npos && selfClosed + 1 == open) return package.substr(at, open + 1 - at);
  const auto end = package.find("</svg>", at);
  return end == std::string::npos ? "" : package.substr(at, end + 6 - at);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

Picture readPng(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGBA;
  p.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return {};
  p.width = int(image.width);
  p.height = int(image.height);
  return p;
}

void writePng(const std::string& path, int w, int h, uint32_t rgba) {
  std::vector<uint8_t> pixels(size_t(w * h * 4));
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = uint8_t(rgba >> 24);
    pixels[i + 1] = uint8_t(rgba >> 16);
    pixels[i + 2] = uint8_t(rgba >> 8);
    pixels[i + 3] = uint8_t(rgba);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

// The share of pixels whose channels all lie within `tolerance` of the other picture's.
double sameShare(const Picture& a, const Picture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    bool near = true;
    for (int c = 0; c < 4; ++c) near = near && std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) <= tolerance;
    same += near;
  }
  return double(same) / double(a.rgba.size() / 4);
}

std::vector<canvas_comm::Canvas> canvases(mqz_test::MqzTestBroker& broker) {
  std::vector<canvas_comm::Canvas> out;
  for (const auto& payload : broker.Publications("board")) {
    canvas_comm::Canvas c;
    if (c.ParseFromString(payload)) out.push_back(std::move(c));
  }
  return out;
}

int releases(mqz_test::MqzTestBroker& broker) {
  int n = 0;
  for (const auto& c : canvases(broker)) n += c.type() == canvas_comm::CANVAS_TYPE_RELEASE;
  return n;
}

// Polls until `done` holds, within a generous ceiling.
template <typename F>
bool eventually(F done, std::chrono::seconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class BoardClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.Start());
    // Names as the board's server gives them, which the board sends on.
    broker_.set_resource_prefix("mqz://res/");
    dir_ = ::testing::TempDir() + "board_client_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    clients_.clear();
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  // A participant with a window, subscribed to the board.
  BoardProcess& join(const std::string& name, const char* identity) {
    clients_.push_back(std::make_unique<BoardProcess>(BOARD_CLIENT, roots_.path(), dir_ + "/" + name + ".log"));
    BoardProcess& p = *clients_.back();
    EXPECT_TRUE(p.call(std::string("create ") + name + " " + identity));
    EXPECT_EQ(p.call("load-content"), "0");
    EXPECT_EQ(p.call("window 800 600"), "1");
    const size_t from = p.mark();
    EXPECT_EQ(p.call("transport " + broker_.Url()), "0");
    EXPECT_TRUE(p.waitForLine("cb on_transport_state establish success", from)) << p.log();
    return p;
  }
  static void stroke(BoardProcess& p, int x0, int y0, int x1, int y1) {
    p.call("press " + std::to_string(x0) + " " + std::to_string(y0));
    for (int i = 1; i < 8; ++i)
      p.call("move " + std::to_string(x0 + (x1 - x0) * i / 8) + " " + std::to_string(y0 + (y1 - y0) * i / 8));
    p.call("release " + std::to_string(x1) + " " + std::to_string(y1));
  }
  std::string exported(BoardProcess& p, const std::string& name) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(p.call("export-content " + path), "0");
    return readFile(path);
  }

  // The clients trust the root the broker's certificate comes from.
  net::test::ScopedTrustedTestRoots roots_;
  mqz_test::MqzTestBroker broker_;
  std::string dir_;
  std::vector<std::unique_ptr<BoardProcess>> clients_;
};

TEST_F(BoardClientTest, ALateParticipantGetsTheWholeBoardWithItsImage) {
  BoardProcess& ann = join("ann", kMaster);
  rodezi::GraphBuilder g;
  g.setStroke("#d02020").setLineWidth(4);
  ann.call("drawing " + g.Graph("freehand").Stroke().Build());
  stroke(ann, 100, 100, 300, 200);
  g.setFill("#20a040");
  ann.call("drawing " + g.Graph("rectangle").Stroke().Fill().Build());
  stroke(ann, 400, 100, 550, 250);
  g.setFontSize(24).setFontColor("#2040c0");
  ann.call("drawing " + g.Graph("text").Text().Build());
  ann.call("press 100 420");
  ann.call("release 100 420");
  ann.call("text Hello");
  ann.call("text 你好世界");
  ann.call("selecting");
  const std::string image = dir_ + "/green.png";
  writePng(image, 60, 40, 0x30C050FF);
  EXPECT_EQ(ann.call("command " + rodezi::CommandBuilder().AddImage(image.c_str(), 600, 400)), "handled");

  BoardProcess& bob = join("bob", kParticipant);
  std::string annPage, bobPage;
  ASSERT_TRUE(eventually([&] {
    annPage = pageOf(exported(ann, "ann.xml"), "/1");
    bobPage = pageOf(exported(bob, "bob.xml"), "/1");
    return !annPage.empty() && annPage == bobPage && annPage.find("data:image/png") != std::string::npos;
  })) << annPage << "\n----\n" << bobPage << "\n" << bob.log();
  EXPECT_NE(annPage.find("<path"), std::string::npos);
  EXPECT_NE(annPage.find("<rect"), std::string::npos);
  EXPECT_NE(annPage.find("你好世界"), std::string::npos);
  // The image went up to the server under a name of its own and came down at the participant;
  // each log is written by a thread of its own, which may lag behind the pages.
  EXPECT_TRUE(eventually([&] { return ann.log().find("now URI is mqz://res/1") != std::string::npos; }))
      << ann.log();
  EXPECT_TRUE(eventually([&] { return bob.log().find("loadFromServer: loaded mqz://res/1") != std::string::npos; }))
      << bob.log();

  for (const auto& [who, p] : {std::pair{"ann", &ann}, std::pair{"bob", &bob}}) {
    EXPECT_EQ(p->call(std::string("export-page 1 ") + dir_ + "/" + who + "_fitted.png 0"), "0");
    EXPECT_EQ(p->call(std::string("export-page 1 ") + dir_ + "/" + who + "_view.png 1"), "0");
  }
  const Picture annFitted = readPng(dir_ + "/ann_fitted.png"), bobFitted = readPng(dir_ + "/bob_fitted.png");
  EXPECT_EQ(annFitted.width, 1280);
  EXPECT_EQ(annFitted.height, 720);
  // The same page drawn by two processes; labels of who drew what may differ.
  EXPECT_GE(sameShare(annFitted, bobFitted, 8), 0.99);
  EXPECT_GE(sameShare(readPng(dir_ + "/ann_view.png"), readPng(dir_ + "/bob_view.png"), 8), 0.99);
  // Kept for a look when asked for.
  if (const char* keep = getenv("BOARD_CLIENT_PICTURES"))
    for (const char* name : {"bob_fitted.png", "bob_view.png", "ann_view.png"})
      std::filesystem::copy_file(dir_ + "/" + name, std::string(keep) + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
}

// A participant's nickname of two words is the whole name, which the board
// cuts to its five characters and escapes (the blank as "&#x0020;", written
// in the attribute as "&amp;#x0020;") in the ids of what it draws.
TEST_F(BoardClientTest, ANicknameOfTwoWordsIsTheWholeName) {
  BoardProcess& hua = join("Hua Li", kMaster);
  rodezi::GraphBuilder g;
  hua.call("drawing " + g.Graph("freehand").Stroke().Build());
  stroke(hua, 100, 100, 300, 200);
  const std::string page = pageOf(exported(hua, "hua.xml"), "/1");
  EXPECT_NE(page.find("@ann@Hua&amp;#x0020;L...\""), std::string::npos) << page;
}

TEST_F(BoardClientTest, ALostConnectionIsMendedAndTheParticipantFollowsTheMaster) {
  BoardProcess& ann = join("ann", kMaster);
  BoardProcess& bob = join("bob", kParticipant);
  ASSERT_TRUE(eventually([&] { return bob.log().find("will request content, as we just participate") != std::string::npos; }));

  // The participant's connection drops: "lost", a new subscription, success, a new request.
  const size_t from = bob.mark();
  broker_.DropConnection("board", 2);
  ASSERT_TRUE(bob.waitForLine("cb on_transport_state lost", from)) << bob.log();
  ASSERT_TRUE(bob.waitForLine("cb on_transport_state establish success", from)) << bob.log();
  // The log is written by a thread of its own, which may lag behind the callbacks.
  EXPECT_TRUE(eventually([&] {
    return bob.log().find("<API>: reconnecting to " + broker_.Url()) != std::string::npos;
  })) << bob.log();
  ASSERT_TRUE(eventually([&] {
    const std::string log = bob.log();
    const auto first = log.find("will request content, as we just participate");
    return first != std::string::npos && log.find("will request content, as we just participate", first + 1) != std::string::npos;
  }));

  // The master turns to page 2; the participant follows.
  const size_t before = bob.mark();
  EXPECT_EQ(ann.call("page 2"), "2");
  ASSERT_TRUE(bob.waitForLine("cb on_page_selected 2", before)) << bob.log();

  // The conference's clock offset moves the master's time stamps.
  rodezi::GraphBuilder g;
  ann.call("drawing " + g.Graph("freehand").Stroke().Build());
  stroke(ann, 100, 100, 200, 150);
  EXPECT_EQ(ann.call(R"(conf {"ntpDiff":86400000})"), "0");
  stroke(ann, 100, 300, 200, 350);
  ASSERT_TRUE(eventually([&] {
    uint64_t low = UINT64_MAX, high = 0;
    for (const auto& c : canvases(broker_))
      for (const auto& s : c.svg())
        if (s.has_ts() && s.ts() > 0) {
          low = std::min<uint64_t>(low, s.ts());
          high = std::max<uint64_t>(high, s.ts());
        }
    return high != 0 && high - low >= 86400000;
  }));

  // Only the master's end tells the others.
  EXPECT_TRUE(bob.call("destroy"));
  EXPECT_EQ(releases(broker_), 0);
  EXPECT_TRUE(ann.call("destroy"));
  ASSERT_TRUE(eventually([&] { return releases(broker_) == 1; }));
}

}  // namespace
