/*
 * Carries one call and its reply over a Unix-domain socket and keeps count of the threads that run
 * handlers. resume opens the socket and a wake pipe; send writes the frame and starts a detached
 * reader thread; that thread runs the reply or error handler, then sleeps until invalidate writes
 * to the pipe. Owner and threads share the State through shared_ptr, so it outlives the connection
 * object while a thread still needs it. Its mutex guards the handlers and flags, and its delivery
 * count is what invalidate waits on. resume must come before send, and a connection carries a
 * single call.
 */
#include "platform/coreaudio/xpc_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace ca {

// The descriptors belong to the owner until send starts the reader; from then on the reader closes
// them as its last step. threadStarted tells invalidate which of the two cases holds, so each
// descriptor is closed by one side.
struct XPCConnection::State {
  std::string path;
  std::mutex lock;
  std::function<void()> interruption;
  std::function<void()> invalidation;
  Reply reply;
  ErrorHandler errorHandler;
  int fd = -1;
  // Index 0 is the read end the reader polls, index 1 the write end invalidate writes to. Both
  // stay -1 when the pipe could not be made, and send then treats the connection as invalid.
  int wakeFd[2] = {-1, -1};
  bool invalidated = false;
  bool threadStarted = false;
  // Threads that run or still hold a handler; invalidate waits for none.
  int deliveries = 0;
  std::condition_variable deliveriesEnded;
};

namespace {

// Lowest byte first, whatever the host's byte order: 4096 goes out as 00 10 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // by default end the process. A short send is normal on a stream, hence the loop.
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Reads exactly n bytes unless the socket ends or the wake pipe fires.
bool readAll(int fd, int wakeFd, uint8_t* p, size_t n) {
  // With n of 0 this succeeds without polling, so an empty body reaches the decoder, which refuses
  // it.
  while (n > 0) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    // The wake pipe is looked at before the socket, so an invalidate wins even when reply bytes
    // are already waiting.
    if (rc < 0 || (fds[1].revents & POLLIN)) return false;
    ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

// Set on the threads that run handlers: an invalidate from a handler must
// not wait for its own thread.
thread_local bool tDelivering = false;

// The caller must hold its own shared_ptr to the State, because the owner may drop its reference
// as soon as the count reaches 0.
void endDelivery(XPCConnection::State& s) {
  std::lock_guard<std::mutex> lock(s.lock);
  if (--s.deliveries == 0) s.deliveriesEnded.notify_all();
}

// Runs `handler` on a thread of its own, counted as a delivery (the caller
// counted it, under the lock); the handler is gone before the count drops.
void deliver(std::shared_ptr<XPCConnection::State> s, std::function<void()> handler) {
  std::thread([s = std::move(s), handler = std::move(handler)]() mutable {
    tDelivering = true;
    {
      // The handler moves into this inner scope so that what it captured is destroyed here. Left
      // in the closure, it would live until the thread ends, after endDelivery had already let
      // invalidate return.
      auto run = std::move(handler);
      run();
    }
    endDelivery(*s);
  }).detach();
}

// Reads the one reply frame, runs the matching handler, then stays until invalidate, because this
// thread also reports the invalidation and closes the descriptors. A reply does not by itself end
// the connection.
void readReply(const std::shared_ptr<XPCConnection::State>& s) {
  uint8_t header[4];
  std::optional<RemoteError> error;
  bool gotReply = false;
  if (readAll(s->fd, s->wakeFd[0], header, 4)) {
    uint32_t len = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                   uint32_t(header[3]) << 24;
    // The peer chooses this length, so it is bounded before the allocation. A longer frame counts
    // as no reply and ends in error 4097.
    if (len <= kMaxRemoteFrame) {
      std::vector<uint8_t> body(len);
      gotReply = readAll(s->fd, s->wakeFd[0], body.data(), len) &&
                 decodeRemoteReply(body.data(), body.size(), error);
    }
  }
  XPCConnection::Reply reply;
  XPCConnection::ErrorHandler errorHandler;
  std::function<void()> interruption;
  std::function<void()> invalidation;
  {
    // The handlers are taken out under the lock but run without it: a handler may call send or
    // invalidate, which lock the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(s->lock);
    reply = std::move(s->reply);
    errorHandler = std::move(s->errorHandler);
    s->reply = nullptr;
    s->errorHandler = nullptr;
  }
  if (gotReply && reply) {
    // A null pointer tells the caller that the service answered without an error object.
    reply(error ? &*error : nullptr);
  } else if (!gotReply) {
    {
      std::lock_guard<std::mutex> lock(s->lock);
      // After an invalidate the interruption handler stays silent, while the error handler below
      // still runs, so a pending call learns that no answer will come.
      if (!s->invalidated) interruption = s->interruption;
    }
    if (errorHandler) errorHandler(RemoteError{4097, "connection interrupted"});
    if (interruption) interruption();
  }
  // Wait for the owner to end the connection, then report that once.
  pollfd wake{s->wakeFd[0], POLLIN, 0};
  // The byte in the pipe is never read, so the pipe stays readable. If the wake already ended
  // readAll, this poll returns at once instead of sleeping forever.
  while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> lock(s->lock);
    invalidation = std::move(s->invalidation);
    s->invalidation = nullptr;
    s->interruption = nullptr;
  }
  if (invalidation) invalidation();
  ::close(s->fd);
  ::close(s->wakeFd[0]);
  ::close(s->wakeFd[1]);
}

// The connection's thread; its handlers are gone before the delivery ends.
void runReader(std::shared_ptr<XPCConnection::State> s) {
  tDelivering = true;
  // readReply's locals hold the handlers, so they are destroyed when it returns, ahead of the
  // count dropping on the next line.
  readReply(s);
  endDelivery(*s);
}

}  // namespace

// Operation "go" with the argument byte 7 gives 04 00 00 00, then 02 'g' 'o' 07.
std::vector<uint8_t> encodeRemoteCall(const std::string& operation,
                                      const std::vector<uint8_t>& args) {
  std::vector<uint8_t> body;
  body.push_back(uint8_t(operation.size()));
  body.insert(body.end(), operation.begin(), operation.end());
  body.insert(body.end(), args.begin(), args.end());
  std::vector<uint8_t> frame;
  putU32(frame, uint32_t(body.size()));
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

bool decodeRemoteCall(const uint8_t* body, size_t size, std::string& operation,
                      std::vector<uint8_t>& args) {
  // The length byte and the name must fit: a first byte of 3 needs a size of at least 4. Whatever
  // follows the name becomes the arguments, possibly none.
  if (size < 1 || size_t(body[0]) + 1 > size) return false;
  operation.assign(reinterpret_cast<const char*>(body + 1), body[0]);
  args.assign(body + 1 + body[0], body + size);
  return true;
}

std::vector<uint8_t> encodeRemoteReply(const std::optional<RemoteError>& error) {
  std::vector<uint8_t> body;
  if (!error) {
    body.push_back(0);
  } else {
    body.push_back(1);
    for (int i = 0; i < 8; ++i) body.push_back(uint8_t(uint64_t(error->code) >> (8 * i)));
    // Caps the description at 4080 bytes; with the 11 bytes before it the body is at most 4091,
    // inside the limit the reader accepts. The cut is by bytes.
    size_t n = std::min<size_t>(error->description.size(), kMaxRemoteFrame - 16);
    body.push_back(uint8_t(n));
    body.push_back(uint8_t(n >> 8));
    body.insert(body.end(), error->description.begin(), error->description.begin() + long(n));
  }
  std::vector<uint8_t> frame;
  putU32(frame, uint32_t(body.size()));
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

bool decodeRemoteReply(const uint8_t* body, size_t size, std::optional<RemoteError>& error) {
  error.reset();
  if (size == 1 && body[0] == 0) return true;
  // 11 is the fixed part: 1 flag byte, 8 of code and 2 of length. The description must then fill
  // the body exactly, so trailing bytes are refused too.
  if (size < 11 || body[0] != 1) return false;
  uint64_t code = 0;
  for (int i = 0; i < 8; ++i) code |= uint64_t(body[1 + i]) << (8 * i);
  size_t n = size_t(body[9]) | size_t(body[10]) << 8;
  if (11 + n != size) return false;
  error = RemoteError{int64_t(code), std::string(reinterpret_cast<const char*>(body + 11), n)};
  return true;
}

std::optional<std::string> machServicePath(const std::string& serviceName) {
  if (serviceName.empty() || serviceName.size() > 64 ||
      serviceName.find('/') != std::string::npos || serviceName == "." || serviceName == "..")
    return std::nullopt;
  const char* dir = std::getenv("VELACORD_MACH_BOOTSTRAP_DIR");
  std::string path = std::string(dir && *dir ? dir : "/run/velacord/mach") + "/" + serviceName;
  // Strictly shorter than sun_path, because resume copies the terminating zero along with the
  // path.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
  return path;
}

XPCConnection::XPCConnection(std::string path) : mState(std::make_shared<State>()) {
  mState->path = std::move(path);
}

// May block until running handlers finish, as invalidate does, unless it runs on a handler's own
// thread.
XPCConnection::~XPCConnection() { invalidate(); }

std::shared_ptr<XPCConnection> XPCConnection::createForMachService(const std::string& serviceName,
                                                                   unsigned) {
  auto path = machServicePath(serviceName);
  if (!path) return nullptr;
  return std::shared_ptr<XPCConnection>(new XPCConnection(*path));
}

void XPCConnection::setInterruptionHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mState->lock);
  mState->interruption = std::move(handler);
}

void XPCConnection::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mState->lock);
  mState->invalidation = std::move(handler);
}

void XPCConnection::resume() {
  std::lock_guard<std::mutex> lock(mState->lock);
  // A second resume keeps the open socket, and an invalidated connection cannot be reopened.
  if (mState->fd >= 0 || mState->invalidated) return;
  mState->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::pipe2(mState->wakeFd, O_CLOEXEC) != 0) mState->wakeFd[0] = mState->wakeFd[1] = -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, mState->path.c_str(), mState->path.size() + 1);
  if (mState->fd >= 0 && mState->wakeFd[0] >= 0 &&
      ::connect(mState->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Unreachable: the reader sees the closed socket at once and reports it.
    ::shutdown(mState->fd, SHUT_RDWR);
  }
}

void XPCConnection::send(const std::string& operation, const std::vector<uint8_t>& args,
                         Reply reply, ErrorHandler errorHandler) {
  auto frame = encodeRemoteCall(operation, args);
  std::lock_guard<std::mutex> lock(mState->lock);
  // Covers a connection not resumed, one without a wake pipe, one that has already sent its call,
  // and one that was invalidated. The reply handler is dropped in these cases.
  if (mState->fd < 0 || mState->wakeFd[0] < 0 || mState->threadStarted || mState->invalidated) {
    if (errorHandler) {
      // Delivered on a thread of its own, as a connection would.
      ++mState->deliveries;
      deliver(mState, [errorHandler = std::move(errorHandler)] {
        errorHandler(RemoteError{4099, "connection invalid"});
      });
    }
    return;
  }
  mState->reply = std::move(reply);
  mState->errorHandler = std::move(errorHandler);
  writeAll(mState->fd, frame.data(), frame.size());
  // Set under the same lock as the count, so invalidate sees either no reader at all or one that
  // is already counted.
  mState->threadStarted = true;
  ++mState->deliveries;
  std::thread(runReader, mState).detach();
}

void XPCConnection::invalidate() {
  std::unique_lock<std::mutex> lock(mState->lock);
  if (!mState->invalidated) {
    // Later calls skip this block and go straight to the wait, so the invalidation handler and the
    // closing happen once.
    mState->invalidated = true;
    // No interruption can be reported any more; it goes on the owner's thread.
    mState->interruption = nullptr;
    if (mState->threadStarted) {
      (void)!::write(mState->wakeFd[1], "x", 1);
    } else {
      // With no reader running, this call does the reader's last steps itself. The closed
      // descriptor numbers stay in the State, but the invalidated flag keeps resume and send from
      // using them.
      std::function<void()> invalidation = std::move(mState->invalidation);
      mState->invalidation = nullptr;
      if (mState->fd >= 0) ::close(mState->fd);
      if (mState->wakeFd[0] >= 0) ::close(mState->wakeFd[0]);
      if (mState->wakeFd[1] >= 0) ::close(mState->wakeFd[1]);
      if (invalidation) {
        // Counted before the thread starts; otherwise the wait below could find 0 and return
        // before the handler had run.
        ++mState->deliveries;
        deliver(mState, std::move(invalidation));
      }
    }
  }
  // Once this returns no handler runs or is held any more, so the code the
  // handlers came from (a plug-in) may be unloaded.
  if (!tDelivering) mState->deliveriesEnded.wait(lock, [this] { return mState->deliveries == 0; });
}

}  // namespace ca
