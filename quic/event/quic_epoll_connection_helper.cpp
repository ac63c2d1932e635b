#include "quic/event/quic_epoll_connection_helper.h"

#include "quic/base/logging.h"

namespace net {

QuicEpollConnectionHelper::QuicEpollConnectionHelper(EpollServer* eps, QuicAllocator type)
    : clock_(eps),
      random_generator_(QuicRandom::GetInstance()),
      app_allocator_(nullptr),
      allocator_type_(type) {}

QuicEpollConnectionHelper::QuicEpollConnectionHelper(
    EpollServer* eps, QuicAllocator type, ApplicationBuffAllocatorInterface* app_allocator)
    : clock_(eps),
      random_generator_(QuicRandom::GetInstance()),
      app_allocator_(app_allocator),
      allocator_type_(type) {
  if (type == QuicAllocator::APPLICATION)
    delegate_allocator_.SetAppBuffAllocatorInterface(app_allocator);
}

QuicBufferAllocator* QuicEpollConnectionHelper::GetBufferAllocator() {
  switch (allocator_type_) {
    case QuicAllocator::SIMPLE:
      return &simple_allocator_;
    case QuicAllocator::SECOND_SIMPLE:
      return &second_allocator_;
    case QuicAllocator::APPLICATION:
      if (app_allocator_ != nullptr) return &delegate_allocator_;
      break;
  }
  QUIC_DCHECK(allocator_type_ == QuicAllocator::SIMPLE);
  return &simple_allocator_;
}

}  // namespace net
