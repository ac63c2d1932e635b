#include "platform/hostlink/engine_token.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace hostlink {

namespace {

// Far above a token's 64 characters; what a pipe holds beyond it is not one.
constexpr size_t kTokenReadLimit = 1024;

// The descriptor a variable names: decimal digits only, above the standard three.
int descriptorOf(const char* text) {
  if (!text || !*text) return -1;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || value > INT_MAX / 10) return -1;
    value = value * 10 + (*p - '0');
  }
  return value > 2 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

}  // namespace

std::string newEngineToken() {
  uint8_t bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("no random bytes for an engine token");
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (uint8_t b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool sameEngineToken(const std::string& expected, const uint8_t* given, size_t size) {
  if (expected.empty() || size != expected.size()) return false;
  uint8_t diff = 0;
  for (size_t i = 0; i < size; ++i) diff |= static_cast<uint8_t>(expected[i]) ^ given[i];
  return diff == 0;
}

EngineTokenPipe::EngineTokenPipe(const std::string& token) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for an engine token");
  size_t done = 0;
  while (done < token.size()) {
    const ssize_t n = ::write(fds[1], token.data() + done, token.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fds[1]);
  if (done < token.size()) {
    ::close(fds[0]);
    throw std::runtime_error("cannot write an engine token to its pipe");
  }
  fd_ = fds[0];
}

EngineTokenPipe::~EngineTokenPipe() { close(); }

void EngineTokenPipe::keepInChild(int fd) noexcept {
  if (fd >= 0) ::fcntl(fd, F_SETFD, 0);
}

void EngineTokenPipe::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string takeEngineToken() {
  const int fd = descriptorOf(std::getenv(kEngineTokenFdVariable));
  ::unsetenv(kEngineTokenFdVariable);
  struct stat st;
  // Only a pipe is a handover: another descriptor under that number is not ours to read or close.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return {};
  // The host wrote the whole token before the start; never wait for more.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string token;
  char buffer[256];
  while (token.size() <= kTokenReadLimit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    token.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (token.size() > kTokenReadLimit) token.clear();
  return token;
}

}  // namespace hostlink
