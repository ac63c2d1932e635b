#include "platform/coreaudio/harness/fake_helper_service.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/coreaudio/xpc_connection.h"

namespace ca {

FakeHelperService::FakeHelperService(const std::string& serviceName) {
  auto path = machServicePath(serviceName);
  if (!path) throw std::runtime_error("bad service name " + serviceName);
  mPath = *path;
  ::unlink(mPath.c_str());
  mListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, mPath.c_str(), mPath.size() + 1);
  if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(mListenFd, 8) != 0)
    throw std::runtime_error("cannot listen on " + mPath);
  if (::pipe2(mWake, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  mThread = std::thread([this] { acceptLoop(); });
}

FakeHelperService::~FakeHelperService() {
  (void)!::write(mWake[1], "x", 1);
  mThread.join();
  {
    std::lock_guard<std::mutex> lock(mLock);
    for (int fd : mOpen) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : mServers) t.join();
  for (int fd : mOpen) ::close(fd);
  ::close(mListenFd);
  ::close(mWake[0]);
  ::close(mWake[1]);
  ::unlink(mPath.c_str());
}

void FakeHelperService::answerWith(Answer answer, int64_t code) {
  std::lock_guard<std::mutex> lock(mLock);
  mAnswer = answer;
  mCode = code;
}

std::vector<FakeHelperService::Call> FakeHelperService::calls() {
  std::lock_guard<std::mutex> lock(mLock);
  return mCalls;
}

bool FakeHelperService::waitForCalls(size_t n) {
  std::unique_lock<std::mutex> lock(mLock);
  return mChanged.wait_for(lock, std::chrono::seconds(5), [&] { return mCalls.size() >= n; });
}

void FakeHelperService::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{mListenFd, POLLIN, 0}, {mWake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) return;
    int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mLock);
    mOpen.push_back(fd);
    mServers.emplace_back([this, fd] { serve(fd); });
  }
}

void FakeHelperService::serve(int fd) {
  uint8_t header[4];
  size_t got = 0;
  while (got < 4) {
    ssize_t r = ::recv(fd, header + got, 4 - got, 0);
    if (r <= 0) return;
    got += size_t(r);
  }
  uint32_t len = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                 uint32_t(header[3]) << 24;
  if (len > kMaxRemoteFrame) return;
  std::vector<uint8_t> body(len);
  got = 0;
  while (got < len) {
    ssize_t r = ::recv(fd, body.data() + got, len - got, 0);
    if (r <= 0) return;
    got += size_t(r);
  }
  Call call;
  if (!decodeRemoteCall(body.data(), body.size(), call.operation, call.args)) return;
  Answer answer;
  int64_t code;
  {
    std::lock_guard<std::mutex> lock(mLock);
    mCalls.push_back(call);
    answer = mAnswer;
    code = mCode;
  }
  mChanged.notify_all();
  std::vector<uint8_t> reply;
  switch (answer) {
    case Answer::Code:
      reply = encodeRemoteReply(RemoteError{code, "status " + std::to_string(code)});
      break;
    case Answer::NoErrorObject:
      reply = encodeRemoteReply(std::nullopt);
      break;
    case Answer::Silence: {
      char c;
      while (::recv(fd, &c, 1, 0) > 0) {
      }
      return;
    }
    case Answer::Hangup:
      ::shutdown(fd, SHUT_RDWR);
      return;
  }
  (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  char c;
  while (::recv(fd, &c, 1, 0) > 0) {
  }
}

}  // namespace ca
