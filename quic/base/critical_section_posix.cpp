/*
 * Wraps one pthread mutex whose recursive type is fixed at construction, so a thread may enter
 * again while inside, and others get in after as many leave calls as enter calls.
 */
#include "quic/base/critical_section_posix.h"

namespace qzqu {

CriticalSectionPosix::CriticalSectionPosix() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

CriticalSectionPosix::~CriticalSectionPosix() { pthread_mutex_destroy(&mutex_); }

CriticalSectionPosix* CriticalSectionPosix::create() { return new CriticalSectionPosix(); }
void CriticalSectionPosix::enter() { pthread_mutex_lock(&mutex_); }
void CriticalSectionPosix::leave() { pthread_mutex_unlock(&mutex_); }

}  // namespace qzqu
