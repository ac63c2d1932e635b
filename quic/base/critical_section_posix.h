// A recursive mutex and its scope holder.
#ifndef QUIC_BASE_CRITICAL_SECTION_POSIX_H_
#define QUIC_BASE_CRITICAL_SECTION_POSIX_H_

#include <pthread.h>

namespace qzqu {

class CriticalSectionPosix {
 public:
  CriticalSectionPosix();
  virtual ~CriticalSectionPosix();
  CriticalSectionPosix(const CriticalSectionPosix&) = delete;
  CriticalSectionPosix& operator=(const CriticalSectionPosix&) = delete;

  // The caller owns the returned object and must delete it.
  static CriticalSectionPosix* create();
  void enter();
  void leave();

 private:
  pthread_mutex_t mutex_;
};

// Holds the section from construction to the end of the scope, so early returns leave it too. The
// section is borrowed: it must be non-null and outlive this object. Scopes on one section may nest
// within a thread because the mutex is recursive.
class CriticalSectionScoped {
 public:
  explicit CriticalSectionScoped(CriticalSectionPosix* critsec) : ptr_crit_sec_(critsec) {
    ptr_crit_sec_->enter();
  }
  ~CriticalSectionScoped() { release(); }
  CriticalSectionScoped(const CriticalSectionScoped&) = delete;
  CriticalSectionScoped& operator=(const CriticalSectionScoped&) = delete;

 private:
  void release() {
    if (ptr_crit_sec_) {
      ptr_crit_sec_->leave();
      ptr_crit_sec_ = nullptr;
    }
  }
  CriticalSectionPosix* ptr_crit_sec_;
};

}  // namespace qzqu

#endif  // QUIC_BASE_CRITICAL_SECTION_POSIX_H_
