// The connection's clock, random source and frame-buffer allocators on the loop.
#ifndef QUIC_EVENT_QUIC_EPOLL_CONNECTION_HELPER_H_
#define QUIC_EVENT_QUIC_EPOLL_CONNECTION_HELPER_H_

#include "quic/core/quic_buffer_allocator.h"
#include "quic/core/quic_connection_helper_interface.h"
#include "quic/event/quic_epoll_clock.h"

namespace net {

enum class QuicAllocator { SIMPLE = 0, SECOND_SIMPLE = 1, APPLICATION = 2 };

class QuicEpollConnectionHelper : public QuicConnectionHelperInterface {
 public:
  QuicEpollConnectionHelper(EpollServer* eps, QuicAllocator allocator);
  QuicEpollConnectionHelper(EpollServer* eps, QuicAllocator allocator,
                            ApplicationBuffAllocatorInterface* app_allocator);
  QuicEpollConnectionHelper(const QuicEpollConnectionHelper&) = delete;
  QuicEpollConnectionHelper& operator=(const QuicEpollConnectionHelper&) = delete;

  const QuicClock* GetClock() const override { return &clock_; }
  QuicRandom* GetRandomGenerator() override { return random_generator_; }
  QuicBufferAllocator* GetBufferAllocator() override;

 private:
  QuicEpollClock clock_;
  QuicRandom* random_generator_;
  SimpleBufferAllocator second_allocator_;
  SimpleBufferAllocator simple_allocator_;
  DelegateAllocator delegate_allocator_;
  ApplicationBuffAllocatorInterface* app_allocator_;
  QuicAllocator allocator_type_;
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_EPOLL_CONNECTION_HELPER_H_
