#pragma once
// The process-wide pools of the x86 kernel library, filled while the
// library loads and only read afterwards, and the per-thread store of
// generated code.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "visioninfer/jit/gen_base.h"
#include "visioninfer/jit/kernel_key.h"

namespace varsok::lite::jit {

using KernelList = std::vector<std::unique_ptr<const Kernel>>;
using KernelMap = std::unordered_map<KernelKey, KernelList, KernelKey::Hash>;

// Every implementation other than the reference ones.
class KernelPool {
 public:
  KernelPool() = default;
  KernelPool(const KernelPool&) = delete;
  KernelPool& operator=(const KernelPool&) = delete;
  ~KernelPool();
  static KernelPool& Instance();
  void Insert(const KernelKey& key, std::unique_ptr<const Kernel> kernel);
  const KernelMap& AllKernels() const { return pool_; }

 private:
  KernelMap pool_;
};

class ReferKernelPool {
 public:
  ReferKernelPool() = default;
  ReferKernelPool(const ReferKernelPool&) = delete;
  ReferKernelPool& operator=(const ReferKernelPool&) = delete;
  ~ReferKernelPool();
  static ReferKernelPool& Instance();
  void Insert(const KernelKey& key, std::unique_ptr<const Kernel> kernel);
  const KernelMap& AllKernels() const { return pool_; }

 private:
  KernelMap pool_;
};

class JitCodeCreatorPool {
 public:
  using CreatorMap = std::unordered_map<KernelKey, std::vector<std::unique_ptr<const GenCreator>>,
                                        KernelKey::Hash>;
  static JitCodeCreatorPool& Instance();
  const CreatorMap& AllCreators() const { return creators_; }

 private:
  CreatorMap creators_;
};

// One per kernel type and thread: generated code by attribute key.
template <KernelType K>
class JitCodePool {
 public:
  static JitCodePool& Instance() {
    static thread_local JitCodePool g_jit_codes;
    return g_jit_codes;
  }
  bool Has(int64_t key) const { return codes_.count(key) > 0; }
  const GenBase* Get(int64_t key) const { return codes_.at(key).get(); }
  // An existing entry stays; the new object is then released.
  void Insert(int64_t key, std::unique_ptr<GenBase> code) { codes_.emplace(key, std::move(code)); }

 private:
  std::unordered_map<int64_t, std::unique_ptr<GenBase>> codes_;
};

}  // namespace varsok::lite::jit
