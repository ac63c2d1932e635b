/*
 * Tests how a download task takes its URL apart, how it fetches, resumes and checks a file, and
 * how the manager queues, pauses and wakes tasks. Most download tests hand one task to a running
 * manager through Run and judge three things: the result code, the temporary file left in the
 * test's directory, and the Range headers the storage service saw, where an empty string means the
 * whole object was asked for. Faults have to be armed on the service before Run, since the
 * transfer starts at once. The manager tests at the end need no service.
 */
#include "upgradeclient/task_manager.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "upgradeclient/config_param.h"
#include "upgradeclient/tests/download_fixture.h"

namespace upgrade_client {
namespace {

namespace fs = std::filesystem;
using test::Body;
using test::Md5Of;

TEST(DownloadTaskTest, UrlDecomposition) {
  // The first label of the host is the bucket and the rest the endpoint; the query belongs neither
  // to the object key nor to the file name. The key under which a manager knows the task is its
  // temporary path.
  DownloadTask task("https://bkt.obx.example.com/dir/file.bin?sig=x", "/cfg/", "", true, nullptr,
                    nullptr);
  EXPECT_EQ(task.bucket(), "bkt");
  EXPECT_EQ(task.endpoint(), "obx.example.com");
  EXPECT_EQ(task.object_key(), "dir/file.bin");
  EXPECT_EQ(task.file_name(), "file.bin");
  EXPECT_EQ(task.tmp_path(), "/cfg/file.bin.tmp");
  EXPECT_EQ(task.key(), "/cfg/file.bin.tmp");
  EXPECT_EQ(task.getTaskStatus(), TASK_STATUS_READY);
  // The fourth argument picks the starting state: true gives ready, false gives paused.
  DownloadTask paused("nothing", "/cfg/", "", false, nullptr, nullptr);
  EXPECT_EQ(paused.getTaskStatus(), TASK_STATUS_PAUSED);
}

class DownloadRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // directory.
    dir_ = fs::path(testing::TempDir()) /
           ("dl_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs one task to its result through a manager.
  uint32_t Run(const std::string& url, const std::string& md5,
               std::shared_ptr<DownloadSettings> settings = nullptr) {
    CTaskManager manager;
    manager.start();
    std::mutex mutex;
    std::condition_variable done;
    std::vector<uint32_t> results;
    manager.add_task(std::make_unique<DownloadTask>(
        url, dir_.string() + "/", md5, true, settings ? settings : service_.Settings(),
        [&](const std::string& path, uint32_t result) {
          // The path reported is the temporary file's, on success and failure alike; giving it its
          // final name is left to the caller.
          EXPECT_EQ(path, dir_.string() + "/" + resource_name_from_url(url) + ".tmp");
          std::lock_guard<std::mutex> guard(mutex);
          results.push_back(result);
          done.notify_all();
        }));
    std::unique_lock<std::mutex> guard(mutex);
    EXPECT_TRUE(done.wait_for(guard, std::chrono::seconds(30), [&] { return !results.empty(); }));
    // A second callback would need this lock. Releasing it lets such a call through, and the size
    // check below would then expose it.
    guard.unlock();
    // Finished tasks are removed; the manager ends with nothing left.
    for (int i = 0; i < 1000 && manager.task_count() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(manager.all_tasks_is_completed());
    // The callback refers to mutex, done and results on this stack frame, so the manager is
    // stopped before they go.
    manager.stop();
    EXPECT_EQ(results.size(), 1u);
    // With no result there is no element to read, so 99 is returned in its place.
    return results.empty() ? 99 : results[0];
  }
  fs::path Tmp(const std::string& name) { return dir_ / (name + ".tmp"); }

  test::DownloadService service_;
  fs::path dir_;
};

TEST_F(DownloadRun, FetchesAndChecksTheFile) {
  std::string body = Body(100000, 'a');
  std::string url = service_.Put("res/a.bin", body);
  EXPECT_EQ(Run(url, Md5Of(body)), DOWNLOAD_OK);
  EXPECT_EQ(test::ReadFile(Tmp("a.bin")), body);
  EXPECT_EQ(service_.Gets(), std::vector<std::string>{""}) << "a fresh download asks for all of it";
}

TEST_F(DownloadRun, FailuresAndTheirResults) {
  std::string body = Body(5000, 'b');
  std::string url = service_.Put("res/b.bin", body);
  // An empty fault means the service behaves normally. tmp_remains tells the two kinds of failure
  // apart: a file with the wrong digest is removed, while a transfer that failed keeps its partial
  // file for a later resume.
  struct Case {
    const char* name;
    const char* fault;
    int status;
    std::string md5;
    uint32_t result;
    bool tmp_remains;
  };
  const Case cases[] = {
      {"digest differs", "", 0, Md5Of("other"), DOWNLOAD_MD5_MISMATCH, false},
      {"service unavailable", "status", 503, Md5Of(body), DOWNLOAD_FAILED, true},
      {"unparsable error answers", "big_error", 0, Md5Of(body), DOWNLOAD_SERVICE_REFUSED, true},
      {"empty expected digest", "", 0, "", DOWNLOAD_MD5_MISMATCH, false},
      {"upper-case expected digest", "", 0, "D41D8CD98F00B204E9800998ECF8427E",
       DOWNLOAD_MD5_MISMATCH, false},
  };
  for (const Case& c : cases) {
    // A fault armed 100 times outlasts its own case, so it is cleared before the next one.
    service_.server().control("clear");
    if (*c.fault) service_.server().fault(c.fault, 100, "", c.status);
    // A file left by the case before would be resumed or taken as complete, and the case would not
    // start from nothing.
    fs::remove(Tmp("b.bin"));
    EXPECT_EQ(Run(url, c.md5), c.result) << c.name;
    EXPECT_EQ(fs::exists(Tmp("b.bin")), c.tmp_remains) << c.name;
    // Whatever the expected digest looks like, it is held against the file once fetched.
    EXPECT_FALSE(service_.Gets().empty()) << c.name;
  }
}

TEST_F(DownloadRun, AResetTransferResumesWithARange) {
  std::string body = Body(400000, 'c');
  std::string url = service_.Put("res/c.bin", body);
  // Every try of the storage client's own retries is cut off: the attempt fails.
  service_.server().fault("reset", 3);
  EXPECT_EQ(Run(url, Md5Of(body)), DOWNLOAD_OK);
  EXPECT_EQ(test::ReadFile(Tmp("c.bin")), body);
  std::vector<std::string> gets = service_.Gets();
  ASSERT_GE(gets.size(), 2u);
  EXPECT_EQ(gets.front(), "");
  // A prefix test: rfind with position 0 can match only at the start. Together with the next check
  // it shows that the last request resumed from bytes already on disk, not from offset 0.
  EXPECT_EQ(gets.back().rfind("bytes=", 0), 0u) << gets.back();
  EXPECT_NE(gets.back(), "bytes=0-");
}

TEST_F(DownloadRun, AWholeAnswerToAResumeStartsOver) {
  std::string body = Body(400000, 'd');
  std::string url = service_.Put("res/d.bin", body);
  service_.server().fault("reset", 3);
  // The first attempt is cut off and leaves a partial file; the resume is then answered with the
  // whole object, which must not be added to that file.
  service_.server().fault("ignore_range", 3);
  EXPECT_EQ(Run(url, Md5Of(body)), DOWNLOAD_OK);
  EXPECT_EQ(test::ReadFile(Tmp("d.bin")), body) << "nothing appended twice";
  std::vector<std::string> gets = service_.Gets();
  ASSERT_GE(gets.size(), 3u);
  EXPECT_NE(std::find_if(gets.begin(), gets.end(), [](const std::string& g) { return !g.empty(); }),
            gets.end())
      << "a resume was asked for";
  EXPECT_EQ(gets.back(), "") << "the next attempt fetches the whole object";
}

// A resume that the service answers with the whole object fails like any other attempt: the
// partial file is kept for the second attempt and goes only before the last one.
TEST_F(DownloadRun, AResumeAnsweredWhollyIsTriedAgainBeforeTheLastAttemptStartsOver) {
  std::string body = Body(400000, 'g');
  std::string url = service_.Put("res/g.bin", body);
  // A partial file of 1000 bytes makes the first request ask for "bytes=1000-", the next byte that
  // is missing.
  std::ofstream(Tmp("g.bin"), std::ios::binary) << body.substr(0, 1000);
  service_.server().control("clear");
  // Armed for far more requests than the seven expected, so the range is ignored throughout.
  service_.server().fault("ignore_range", 1000);
  EXPECT_EQ(Run(url, Md5Of(body)), DOWNLOAD_OK);
  EXPECT_EQ(test::ReadFile(Tmp("g.bin")), body);
  // Two attempts resume, each with the storage client's three tries; the third fetches all.
  std::vector<std::string> expected(6, "bytes=1000-");
  expected.push_back("");
  EXPECT_EQ(service_.Gets(), expected);
}

TEST_F(DownloadRun, ACompleteTmpFileNeedsNoRequest) {
  std::string body = Body(3000, 'e');
  std::string url = service_.Put("res/e.bin", body);
  // The file already holds all 3000 bytes with the right digest, so the task succeeds without a
  // GET.
  std::ofstream(Tmp("e.bin"), std::ios::binary) << body;
  service_.server().control("clear");
  EXPECT_EQ(Run(url, Md5Of(body)), DOWNLOAD_OK);
  EXPECT_TRUE(service_.Gets().empty());
}

TEST_F(DownloadRun, FreeDiskSpace) {
  std::string body = Body(3000, 'f');
  std::string url = service_.Put("res/f.bin", body);
  struct Case {
    uint64_t free;
    bool known;
    uint32_t result;
  };
  // The limit itself is enough and one byte less is not. When the free space cannot be determined,
  // the download is refused even though the value given is 1 TiB.
  const Case cases[] = {{DownloadTask::kMinFreeBytes, true, DOWNLOAD_OK},
                        {DownloadTask::kMinFreeBytes - 1, true, DOWNLOAD_NO_DISK_SPACE},
                        {1ull << 40, false, DOWNLOAD_NO_DISK_SPACE}};
  for (const Case& c : cases) {
    // Without this the file from the successful case would already be complete in the next one.
    fs::remove(Tmp("f.bin"));
    auto settings = service_.Settings();
    std::string asked;
    settings->free_space = [&](const std::string& directory, uint64_t* free) {
      asked = directory;
      *free = c.free;
      return c.known;
    };
    EXPECT_EQ(Run(url, Md5Of(body), settings), c.result) << c.free;
    // The directory is asked about without the trailing slash that Run passes to the task.
    EXPECT_EQ(asked, dir_.string());
  }
}

// A name with no room for ".tmp" is fetched like any other; its temporary file cannot be made,
// so every attempt's first write fails and the last one reports the failure.
TEST_F(DownloadRun, ANameTooLongForItsTemporaryFileFailsWhereTheFileIsWritten) {
  // The name alone fits, but ".tmp" adds four characters: with a NAME_MAX of 255, 253 becomes 257.
  const std::string name(NAME_MAX - 2, 'n');
  std::string body = Body(5000, 'c');
  std::string url = service_.Put("res/" + name, body);
  EXPECT_EQ(Run(url, Md5Of(body)), DOWNLOAD_FAILED);
  // Three attempts, each sent three times by the storage client (two retries of a client error).
  EXPECT_EQ(service_.Gets().size(), 9u);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(DownloadRun, ANameThatIsNoPlainFileIsRefused) {
  // The name "..", which is a directory, and the name of the parameter document are both refused
  // before any GET is sent.
  EXPECT_EQ(Run("https://bkt.obx.example.com/res/..", Md5Of("x")), DOWNLOAD_FAILED);
  EXPECT_EQ(Run("https://bkt.obx.example.com/res/tekl_sdk_all_param.json", Md5Of("x")),
            DOWNLOAD_FAILED);
  EXPECT_TRUE(service_.Gets().empty());
}

TEST(TaskManagerTest, PauseAndStart) {
  CTaskManager manager;
  auto task = std::make_unique<DownloadTask>("https://b.x.com/k/a.bin", "/nowhere/", "", false,
                                             nullptr, nullptr);
  // Stays valid after the move because the manager then owns the task, and a manager that was not
  // started removes nothing.
  DownloadTask* raw = task.get();
  manager.add_task(std::move(task));
  // The URL differs, but both give /nowhere/a.bin.tmp, so the second task is dropped. Two tasks
  // writing one temporary file would corrupt it.
  manager.add_task(std::make_unique<DownloadTask>("https://b.x.com/other/a.bin", "/nowhere/", "",
                                                  true, nullptr, nullptr));
  EXPECT_EQ(manager.task_count(), 1u) << "same key";
  EXPECT_FALSE(manager.all_tasks_is_completed());
  // start_all turns the paused task ready, and pause_all later turns a running one paused. Neither
  // runs the task here, since start was not called.
  manager.start_all();
  EXPECT_EQ(raw->getTaskStatus(), TASK_STATUS_READY);
  raw->setTaskStatus(TASK_STATUS_RUNNING);
  manager.pause_all();
  EXPECT_EQ(raw->getTaskStatus(), TASK_STATUS_PAUSED);
  CTaskManager empty;
  EXPECT_TRUE(empty.all_tasks_is_completed());
}

TEST(TaskManagerTest, ATaskAddedToAnIdleManagerStartsAtOnce) {
  // Declared before the manager, so it outlives the manager and the task that points to it.
  struct Started {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  } started;
  // Counts as finished as soon as it is started, so the manager drops it.
  class Immediate : public ITask {
   public:
    explicit Immediate(Started* started) : started_(started) {}
    bool execute() override {
      // The status is set before the signal, so the task already counts as finished when the test
      // wakes.
      setTaskStatus(TASK_STATUS_COMPLETED);
      std::lock_guard<std::mutex> guard(started_->mutex);
      started_->done = true;
      started_->changed.notify_all();
      return true;
    }
    std::string key() override { return "immediate"; }
    void setTaskStatus(TaskStatus status) override { status_ = status; }
    TaskStatus getTaskStatus() override { return status_; }

   private:
    Started* started_;
    std::atomic<TaskStatus> status_{TASK_STATUS_READY};
  };
  CTaskManager manager;
  manager.start();
  // Long enough for the manager to have found nothing to do and gone to sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Taken before add_task, so the time measured includes waking the manager.
  const auto added = std::chrono::steady_clock::now();
  manager.add_task(std::make_unique<Immediate>(&started));
  {
    std::unique_lock<std::mutex> lock(started.mutex);
    // The 5 s only bound a hang; the real limit is the 500 ms checked below.
    started.changed.wait_for(lock, std::chrono::seconds(5), [&] { return started.done; });
    ASSERT_TRUE(started.done);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - added, std::chrono::milliseconds(500))
      << "adding a task wakes the sleeping manager";
  manager.stop();
}

}  // namespace
}  // namespace upgrade_client
