#include "visioninfer/jit/kernel_pool.h"

namespace varsok::lite::jit {
namespace {

// No duplicate check: a class registered twice is listed twice.
void InsertInto(KernelMap* pool, const KernelKey& key, std::unique_ptr<const Kernel> kernel) {
  (*pool)[key].push_back(std::move(kernel));
}

// Later registrations may lean on earlier ones, so each list is released
// newest first.
void ReleaseNewestFirst(KernelMap* pool) {
  for (auto& entry : *pool) {
    while (!entry.second.empty()) entry.second.pop_back();
  }
}

}  // namespace

KernelPool::~KernelPool() { ReleaseNewestFirst(&pool_); }

ReferKernelPool::~ReferKernelPool() { ReleaseNewestFirst(&pool_); }

KernelPool& KernelPool::Instance() {
  static KernelPool pool;
  return pool;
}

void KernelPool::Insert(const KernelKey& key, std::unique_ptr<const Kernel> kernel) {
  InsertInto(&pool_, key, std::move(kernel));
}

ReferKernelPool& ReferKernelPool::Instance() {
  static ReferKernelPool pool;
  return pool;
}

void ReferKernelPool::Insert(const KernelKey& key, std::unique_ptr<const Kernel> kernel) {
  InsertInto(&pool_, key, std::move(kernel));
}

JitCodeCreatorPool& JitCodeCreatorPool::Instance() {
  static JitCodeCreatorPool pool;
  return pool;
}

}  // namespace varsok::lite::jit
