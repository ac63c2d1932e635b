// A UDP socket on the loopback address that sends datagrams to itself; other
// threads use it to wake the client's event loop. send_to may run on any thread
// while the loop closes the socket: once close_fd returns no send uses the old
// descriptor, whose number the system may already have handed out again.
#ifndef QUIC_EVENT_LOCAL_SOCKET_H_
#define QUIC_EVENT_LOCAL_SOCKET_H_

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <initializer_list>
#include <mutex>

namespace net {

class local_socket {
 public:
  local_socket();
  explicit local_socket(int unused);
  ~local_socket();
  local_socket(const local_socket&) = delete;
  local_socket& operator=(const local_socket&) = delete;

  // Binds ::1, or 127.0.0.1 when IPv6 loopback is missing; -1 on failure.
  int open_fd();
  // Binds the loopback address of the first family that works, in this order.
  int open_fd(std::initializer_list<int> families);
  void close_fd();
  int get_fd() const { return fd_.load(); }
  int send_to(const char* data, int length);
  int recv_from(char* buffer, int size);
  const sockaddr_storage& own_address() const { return own_address_; }

 private:
  int TryOpen(int family);

  // Held by open, close and send, so a send never reaches a closed or reused descriptor.
  std::mutex lock_;
  std::atomic<int> fd_;
  sockaddr_storage own_address_;
  socklen_t own_address_length_;
};

}  // namespace net

#endif  // QUIC_EVENT_LOCAL_SOCKET_H_
