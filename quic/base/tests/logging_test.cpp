/*
 * Checks the logging macros, their level gate, the text of failed checks, and the three places a
 * record can go: a handler, standard error and a file. The fixture installs a handler that stores
 * each record in the running test's vector and resets the minimum level around each test. Tests
 * that look at standard error swap descriptor 2 for a pipe, log, put the descriptor back and then
 * read the pipe. The file test uses no fixture and relies on no handler being installed.
 */
#include "quic/base/logging.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Record {
  int severity;
  std::string file;
  int line;
  // Offset in text at which the prefix ends and the message begins.
  unsigned long start;
  std::string text;
};
std::vector<Record>* g_records = nullptr;
// What CaptureHandler answers: true means the record is dealt with, false lets it go on to
// standard error.
bool g_handler_result = true;

bool CaptureHandler(int severity, const char* file, int line, unsigned long start,
                    const std::string& str) {
  g_records->push_back({severity, file, line, start, str});
  return g_handler_result;
}

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the handler is installed, since CaptureHandler writes through the pointer at
    // once; TearDown undoes the two in the opposite order.
    g_records = &records_;
    g_handler_result = true;
    logging::SetLogMessageHandler(&CaptureHandler);
    logging::SetMinLogLevel(0);
  }
  void TearDown() override {
    logging::SetLogMessageHandler(nullptr);
    logging::SetMinLogLevel(0);
    g_records = nullptr;
  }
  std::string Message(size_t i) const { return records_[i].text.substr(records_[i].start); }
  std::vector<Record> records_;
};

// The one-byte underlying type makes the check macros print a character, while IntEnum prints as a
// number.
enum class OneByte : uint8_t { kA = 'A', kB = 'B' };
enum IntEnum { kSeven = 7, kFive = 5 };

TEST_F(LoggingTest, PrefixCarriesSeverityBaseNameAndLine) {
  // The log statement has to stay directly below this line, or the expected number is off.
  int line = __LINE__ + 1;
  QUIC_LOG(WARNING) << "hello " << 42;
  ASSERT_EQ(records_.size(), 1u);
  const Record& r = records_[0];
  EXPECT_EQ(r.severity, logging::LOG_WARNING);
  EXPECT_EQ(r.line, line);
  EXPECT_NE(r.file.find("/"), std::string::npos);  // the full path goes to the handler
  std::string prefix = r.text.substr(0, r.start);
  EXPECT_EQ(prefix.front(), '[');
  std::string tail = ":WARNING:logging_test.cpp(" + std::to_string(line) + ")] ";
  ASSERT_GE(prefix.size(), tail.size());
  // Only the end of the prefix is compared; what stands between the bracket and the severity is
  // left open.
  EXPECT_EQ(prefix.substr(prefix.size() - tail.size()), tail);
  EXPECT_EQ(Message(0), "hello 42");
  EXPECT_EQ(r.text.back(), '2');  // no newline for the handler
}

TEST_F(LoggingTest, MinimumLevelGatesStatementsButNotChecks) {
  struct Case {
    int min_level;
    bool info, warning, error, vlog1, vlog2, vlog3;
  };
  // A verbose statement of level n passes when the minimum is at most -n: with -2, levels 1 and 2
  // are logged and 3 is not. A minimum of 3 silences even errors, yet a failed check is still
  // recorded.
  const Case cases[] = {
      {0, true, true, true, false, false, false},
      {2, false, false, true, false, false, false},
      {5, false, false, false, false, false, false},  // stored as 3
      {-2, true, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    records_.clear();
    logging::SetMinLogLevel(c.min_level);
    int evaluated = 0;
    auto count = [&]() { return ++evaluated; };
    QUIC_LOG(INFO) << count();
    // Read before the next statement, because it counts the records so far.
    bool info = records_.size() == 1;
    QUIC_LOG(WARNING) << "w";
    QUIC_LOG(ERROR) << "e";
    QUIC_VLOG(1) << "v1";
    QUIC_VLOG(2) << "v2";
    QUIC_VLOG(3) << "v3";
    QUIC_CHECK(1 == 2);
    auto has = [&](const std::string& text) {
      for (size_t i = 0; i < records_.size(); ++i)
        if (Message(i) == text) return true;
      return false;
    };
    EXPECT_EQ(info, c.info) << c.min_level;
    EXPECT_EQ(evaluated, c.info ? 1 : 0) << "words are evaluated only when logged";
    EXPECT_EQ(has("w"), c.warning) << c.min_level;
    EXPECT_EQ(has("e"), c.error) << c.min_level;
    EXPECT_EQ(has("v1"), c.vlog1) << c.min_level;
    EXPECT_EQ(has("v2"), c.vlog2) << c.min_level;
    EXPECT_EQ(has("v3"), c.vlog3) << c.min_level;
    EXPECT_TRUE(has("Check failed: 1 == 2. ")) << c.min_level;
  }
  // The last row of the table leaves -2 in force, which shows that negative levels are not clamped
  // as 5 is.
  EXPECT_EQ(logging::GetMinLogLevel(), -2);
  logging::SetMinLogLevel(5);
  EXPECT_EQ(logging::GetMinLogLevel(), 3);
}

// The verbosity does not depend on the file; a name size of 0 is a caller error, reported
// with the check's own text and answered all the same.
TEST_F(LoggingTest, VerbosityHelperChecksTheNameSize) {
  struct Case {
    int min_level;
    unsigned long size;
    int verbosity;
    bool check;
  };
  // The verbosity is the negated minimum level: -2 gives 2 and 1 gives -1. The last row passes
  // size 0, so the check is logged and the answer is still 1.
  const Case cases[] = {{0, 5, 0, false}, {-2, 5, 2, false}, {1, 5, -1, false}, {-1, 0, 1, true}};
  for (const Case& c : cases) {
    records_.clear();
    logging::SetMinLogLevel(c.min_level);
    EXPECT_EQ(logging::GetVlogLevelHelper("x.cc", c.size), c.verbosity) << c.min_level;
    ASSERT_EQ(records_.size(), c.check ? 1u : 0u) << c.size;
    if (c.check) {
      EXPECT_EQ(records_[0].severity, logging::LOG_FATAL);
      EXPECT_EQ(Message(0), "Check failed: N > 0U (0 vs. 0)");
    }
  }
}

TEST_F(LoggingTest, ComparisonChecksPrintOperandsByType) {
  int count = 7, limit = 5;
  char* null_text = nullptr;
  bool yes = true, no = false;
  QUIC_CHECK_LT(count, limit);
  QUIC_CHECK_EQ(OneByte::kA, OneByte::kB);
  QUIC_CHECK_EQ(yes, no);
  QUIC_CHECK_NE(null_text, nullptr);
  QUIC_CHECK_EQ(kSeven, kFive);
  QUIC_CHECK_EQ(std::string("a"), std::string("b"));
  // An unsigned char prints as the character x and not as 120, while the unsigned long beside it
  // prints as a number.
  QUIC_CHECK_EQ(static_cast<unsigned char>('x'), 7ul);
  const std::vector<std::string> expected = {
      "Check failed: count < limit (7 vs. 5)",
      "Check failed: OneByte::kA == OneByte::kB (A vs. B)",
      "Check failed: yes == no (1 vs. 0)",
      "Check failed: null_text != nullptr ((null) vs. nullptr)",
      "Check failed: kSeven == kFive (7 vs. 5)",
      "Check failed: std::string(\"a\") == std::string(\"b\") (a vs. b)",
      "Check failed: static_cast<unsigned char>('x') == 7ul (x vs. 7)",
  };
  // Each check above fails and returns, so there is one record for each. A wrong count has to stop
  // the test here, as the loop indexes records_ by position in expected.
  ASSERT_EQ(records_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Message(i), expected[i]);
    EXPECT_EQ(records_[i].severity, logging::LOG_FATAL);
  }
  records_.clear();
  QUIC_CHECK_EQ(count, 7) << "never";
  EXPECT_TRUE(records_.empty());
}

TEST_F(LoggingTest, FatalReturnsAndDanglingElseBindsCorrectly) {
  int after = 0;
  // The fixture's handler takes the record, and execution goes on after a fatal statement.
  QUIC_LOG(FATAL) << "still running";
  after = 1;
  EXPECT_EQ(after, 1);
  bool took_else = false;
  // The missing braces are the point: if the macro expanded to a bare if, the else would attach to
  // it and took_else would stay false.
  if (after == 2)
    QUIC_CHECK_EQ(after, 3);
  else
    took_else = true;
  EXPECT_TRUE(took_else);
}

TEST_F(LoggingTest, HandlerDecliningFallsThroughToStandardError) {
  g_handler_result = false;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Empties the stdio buffer first, so that earlier output does not end up in the pipe.
  fflush(stderr);
  int saved = dup(2);
  dup2(fds[1], 2);
  QUIC_LOG(INFO) << "to stderr";
  fflush(stderr);
  // Standard error is restored before any assertion, so that a failure message reaches the real
  // stream.
  dup2(saved, 2);
  close(saved);
  // With descriptor 2 restored, this was the last write end; the read then returns 0 instead of
  // blocking when nothing was written.
  close(fds[1]);
  char buf[512];
  ssize_t n = read(fds[0], buf, sizeof(buf));
  close(fds[0]);
  ASSERT_GT(n, 0);
  std::string out(buf, static_cast<size_t>(n));
  // The expected ending is 10 characters, including a newline that the handler's copy of the text
  // does not have.
  EXPECT_EQ(out.substr(out.size() - 10), "to stderr\n");
  EXPECT_EQ(records_.size(), 1u);
}

TEST(RawLogTest, WritesMessageAndNewlineOnlyWhenMissing) {
  struct Case {
    const char* message;
    const char* expected;
  };
  const Case cases[] = {{"", ""}, {"abc", "abc\n"}, {"abc\n", "abc\n"}};
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(2);
    dup2(fds[1], 2);
    logging::RawLog(logging::LOG_ERROR, c.message);
    dup2(saved, 2);
    close(saved);
    close(fds[1]);
    char buf[64];
    ssize_t n = read(fds[0], buf, sizeof(buf));
    close(fds[0]);
    // An empty message writes nothing, so read returns 0 and the result is the empty string.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), c.expected);
  }
}

// A signal that interrupts every write: the newline after a message that
// filled the pipe would wait forever, so the raw path gives up after its
// retries instead of holding the caller.
TEST(RawLogTest, ANewlineThatSignalsKeepInterruptingIsGivenUp) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The pipe holds 4096 bytes and gets 4095, so the message x takes the last free byte and its
  // newline has to block.
  ASSERT_EQ(fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);
  std::string fill(4095, 'f');
  ASSERT_EQ(write(fds[1], fill.data(), fill.size()), 4095);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(fds[1], 2);
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART: writes see EINTR
    // Both the first delay and the interval are 2000 microseconds, so a blocked write is
    // interrupted every 2 ms.
    itimerval every = {{0, 2000}, {0, 2000}};
    setitimer(ITIMER_REAL, &every, nullptr);
    logging::RawLog(logging::LOG_ERROR, "x");
    // Leaves without running exit handlers or flushing stdio buffers copied from the parent.
    _exit(0);
  }
  close(fds[1]);
  int status = 0;
  pid_t ended = 0;
  // Waits up to 2000 * 10 ms, about 20 seconds. The pipe must not be read during this time, since
  // that would make room for the newline and let the write succeed.
  for (int i = 0; i < 2000 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) usleep(10000);
  }
  if (ended == 0) {
    // A child that is still blocked is killed and reaped; it holds a write end, and the read loop
    // below would otherwise never see the end of the pipe.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_EQ(ended, child) << "the raw path kept retrying the newline";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string out;
  char buf[8192];
  for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  EXPECT_EQ(out, fill + "x");
}

}  // namespace

namespace {

TEST(LoggingFileTest, RecordsGoToTheLogFileWhenAsked) {
  std::string path = ::testing::TempDir() + "quic_logging_test.log";
  logging::LoggingSettings settings;
  settings.logging_dest = logging::LOG_TO_FILE;
  settings.log_file = path.c_str();
  // Removes what an earlier run may have left, so the searches below can only match fresh records.
  settings.delete_old = logging::DELETE_OLD_LOG_FILE;
  ASSERT_TRUE(logging::BaseInitLoggingImpl_built_without_NDEBUG(settings));
  QUIC_LOG(INFO) << "into the file";
  QUIC_LOG(WARNING) << "second";
  logging::CloseLogFile();
  logging::LoggingSettings back;
  // Default settings end the logging to this file, so later tests do not write to it.
  logging::BaseInitLoggingImpl_built_without_NDEBUG(back);
  FILE* f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[512] = {};
  size_t n = fread(buf, 1, sizeof(buf) - 1, f);
  fclose(f);
  std::string text(buf, n);
  EXPECT_NE(text.find("INFO:logging_test.cpp("), std::string::npos);
  EXPECT_NE(text.find("] into the file\n"), std::string::npos);
  EXPECT_NE(text.find("] second\n"), std::string::npos);
  unlink(path.c_str());
}

}  // namespace
