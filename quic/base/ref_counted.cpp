/*
 * Counts references atomically and tells the caller when the last one is gone. A new object starts
 * at zero, AddRef raises the count, and the Release that drops it from one to zero returns true,
 * which obliges that caller to delete the object.
 */
#include "quic/base/ref_counted.h"

#include "quic/base/logging.h"

namespace base {
namespace {
std::atomic<int> g_cross_thread_ref_count_access_allow_count{0};
}  // namespace

namespace subtle {

RefCountedThreadSafeBase::~RefCountedThreadSafeBase() {
  // Only the final Release sets in_dtor_, so a direct delete or an object on the stack trips this
  // check.
  QUIC_DCHECK(in_dtor_) << "RefCountedThreadSafe object deleted without calling Release()";
}

bool RefCountedThreadSafeBase::HasOneRef() const { return ref_count_.load() == 1; }

void RefCountedThreadSafeBase::AddRef() const {
  QUIC_DCHECK(!in_dtor_);
  QUIC_DCHECK(!needs_adopt_ref_)
      << "This RefCounted object is created with non-zero reference count."
      << " The first reference to such a object has to be made by AdoptRef or"
      << " MakeRefCounted.";
  ref_count_.fetch_add(1, std::memory_order_acq_rel);
}

bool RefCountedThreadSafeBase::Release() const {
  QUIC_DCHECK(!in_dtor_);
  if (ref_count_.load(std::memory_order_acquire) == 0) {
    // A release past zero would free the object twice; refuse it.
    logging::LogMessage(__FILE__, __LINE__, "!AtomicRefCountIsZero(&ref_count_)");
    return false;
  }
  // fetch_sub returns the old value, so 1 means this call removed the last reference. The acq_rel
  // order makes writes done by other holders before their releases visible to the deleting thread.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    in_dtor_ = true;
    return true;
  }
  return false;
}

}  // namespace subtle

ScopedAllowCrossThreadRefCountAccess::ScopedAllowCrossThreadRefCountAccess() {
  ++g_cross_thread_ref_count_access_allow_count;
}
ScopedAllowCrossThreadRefCountAccess::~ScopedAllowCrossThreadRefCountAccess() {
  --g_cross_thread_ref_count_access_allow_count;
}

}  // namespace base
