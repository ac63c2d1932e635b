/*
 * Checks how image downloads are queued, shared, timed out and cached. A download goes to the host
 * as a download_image message, one at a time, and the host's answer, fed in through Api2FrontImpl,
 * completes the waiting futures and stores the path. The module is a singleton, so the fixture
 * resets it before and after each test. Tests flush the clock before counting requests and advance
 * it to reach the time-outs.
 */
#include "app/services/image_loader_module.h"

#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

class ImageLoaderModuleTest : public ServicesTest {
 protected:
  ImageLoaderModuleTest() { ImageLoaderModule::instance().resetForTest(); }
  ~ImageLoaderModuleTest() override { ImageLoaderModule::instance().resetForTest(); }

  // Returns the requests sent so far in the test, so the counts in the tests are running totals.
  std::vector<Json> requests() {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("download_image")) {
      EXPECT_EQ(m.msgType, "front_msg_type_normal");
      out.push_back(Json::parse(*m.params));
    }
    return out;
  }
  // Plays the host's answer to a request. The flush lets the next queued download go out before
  // this returns, which is why tests can count requests right after it.
  void answer(const std::string& type, const std::string& md5, int64_t chatId, int64_t chatType,
              const std::string& path) {
    Json p{{"type", type}, {"chat_id", chatId}, {"chat_type", chatType}, {"md5", md5},
           {"file_path", path}};
    impl.toFrontMessageProc(NA2FrontMessage{"download_image", p.dump()});
    clock.flush();
  }
  Api2FrontImpl impl;
  ImageLoaderModule& module = ImageLoaderModule::instance();
};

TEST_F(ImageLoaderModuleTest, KeysAndUrlMarks) {
  // The kind of image is no part of the key, so an answer is matched by md5, chat id and chat type
  // alone.
  EXPECT_EQ(ImageLoaderModule::getKey("ab", 12, 2), "ab:12:2");
  // No value means the key was never stored; an empty string means it was marked without a path.
  EXPECT_EQ(module.getPathFromCache("https://x/a.png"), std::nullopt);
  module.setPathToCache("https://x/a.png");
  EXPECT_EQ(module.getPathFromCache("https://x/a.png"), "");
}

TEST_F(ImageLoaderModuleTest, EqualRequestsShareOneDownload) {
  auto a = module.downloadImage("head", "m1", 5, 1);
  auto b = module.downloadImage("head", "m1", 5, 1);
  clock.flush();
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].dump(), R"({"type":"head","md5":"m1","chat_id":5,"chat_type":1})");
  answer("head", "m1", 5, 1, "/tmp/m1.png");
  ASSERT_TRUE(a.isCompleted() && b.isCompleted());
  EXPECT_EQ(a.get(), "/tmp/m1.png");
  EXPECT_EQ(b.get(), "/tmp/m1.png");
  EXPECT_EQ(module.getPathFromCache("m1:5:1"), "/tmp/m1.png");
}

TEST_F(ImageLoaderModuleTest, OneAtATimeEachWithItsOwnKind) {
  auto a = module.downloadImage("head", "m1", 1, 1);
  auto b = module.downloadImage("image", "m2", 2, 2);
  auto c = module.downloadImage("file", "m3", 3, 2);
  clock.flush();
  EXPECT_EQ(requests().size(), 1u);
  // The host answers with a kind of its own; the next request keeps its own.
  answer("other", "m1", 1, 1, "/p1");
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(requests()[1]["type"], "image");
  EXPECT_EQ(requests()[1]["md5"], "m2");
  answer("", "m2", 2, 2, "/p2");
  ASSERT_EQ(requests().size(), 3u);
  EXPECT_EQ(requests()[2]["type"], "file");
  EXPECT_EQ(requests()[2]["chat_id"], 3);
  // An empty path completes the download with an empty string instead of failing it.
  answer("file", "m3", 3, 2, "");
  EXPECT_EQ(c.get(), "");
  EXPECT_FALSE(module.isDownloading());
  EXPECT_EQ(module.pendingCount(), 0u);
}

TEST_F(ImageLoaderModuleTest, AnUnansweredDownloadIsAskedAgainThenFailsAndTheNextGoesOut) {
  auto stuck = module.downloadImage("head", "lost", 1, 1);
  auto next = module.downloadImage("head", "m2", 2, 1);
  clock.flush();
  EXPECT_EQ(requests().size(), 1u);
  clock.advance(ImageLoaderModule::kTimeoutMs - 1);
  EXPECT_EQ(requests().size(), 1u);
  clock.advance(1);
  ASSERT_EQ(requests().size(), 2u);  // asked again
  EXPECT_EQ(requests()[1]["md5"], "lost");
  EXPECT_FALSE(stuck.isCompleted());
  // The second request gets a full period of its own. When that ends too, the download fails and
  // frees the queue, so the third request is for m2.
  clock.advance(ImageLoaderModule::kTimeoutMs);
  ASSERT_TRUE(stuck.hasError());
  EXPECT_THROW(stuck.get(), ImageDownloadTimeoutError);
  ASSERT_EQ(requests().size(), 3u);
  EXPECT_EQ(requests()[2]["md5"], "m2");
  answer("head", "m2", 2, 1, "/p2");
  EXPECT_EQ(next.get(), "/p2");
  // A late answer for the failed one still fills the cache.
  answer("head", "lost", 1, 1, "/late");
  EXPECT_EQ(module.getPathFromCache("lost:1:1"), "/late");
  // No timer may be left behind once the queue is empty, late answer included.
  EXPECT_EQ(clock.pendingCount(), 0u);
}

// The request is not waited for: the host's refusal is the engine's uncaught error, and the
// download still ends by its time-out.
TEST_F(ImageLoaderModuleTest, ARefusedRequestIsTheEnginesUncaughtError) {
  host.failHostEvent("download_image", "E", "no disk");
  auto refused = module.downloadImage("head", "r1", 1, 1);
  clock.flush();
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: no disk"});
  EXPECT_FALSE(refused.isCompleted());
  // Two periods cover both attempts. The repeated request is refused as well, which gives the
  // second uncaught error counted below.
  clock.advance(2 * ImageLoaderModule::kTimeoutMs);
  ASSERT_TRUE(refused.hasError());
  EXPECT_THROW(refused.get(), ImageDownloadTimeoutError);
  EXPECT_EQ(uncaught.size(), 2u);
}

TEST_F(ImageLoaderModuleTest, AnUnrequestedEventFillsTheCacheAndLetsTheQueueGoOn) {
  // Nothing is being downloaded here, so the answer has no future to complete and must not disturb
  // the download that follows.
  answer("head", "x", 9, 9, "/x");
  EXPECT_EQ(module.getPathFromCache("x:9:9"), "/x");
  EXPECT_TRUE(requests().empty());
  auto a = module.downloadImage("head", "m1", 1, 1);
  clock.flush();
  EXPECT_EQ(requests().size(), 1u);
  answer("head", "m1", 1, 1, "/m1");
  EXPECT_EQ(a.get(), "/m1");
}

}  // namespace
