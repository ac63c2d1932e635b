#pragma once
// A companion service for tests: listens on the socket a Mach service name
// resolves to and answers each call as scripted.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ca {

class FakeHelperService {
 public:
  enum class Answer {
    Code,           // a reply whose error object carries `code`
    NoErrorObject,  // a reply without an error object
    Silence,        // keep the connection open, never answer
    Hangup,         // close the connection without answering
  };
  struct Call {
    std::string operation;
    std::vector<uint8_t> args;
  };

  // Serves serviceName inside the bootstrap directory (which must exist).
  explicit FakeHelperService(const std::string& serviceName);
  ~FakeHelperService();

  void answerWith(Answer answer, int64_t code = 0);
  std::vector<Call> calls();
  // Blocks until n calls have arrived; false after 5 s of real time.
  bool waitForCalls(size_t n);

 private:
  void acceptLoop();
  void serve(int fd);

  std::string mPath;
  int mListenFd = -1;
  int mWake[2] = {-1, -1};
  std::mutex mLock;
  std::condition_variable mChanged;
  Answer mAnswer = Answer::Code;
  int64_t mCode = 0;
  std::vector<Call> mCalls;
  std::vector<int> mOpen;
  std::thread mThread;
  std::vector<std::thread> mServers;
};

}  // namespace ca
