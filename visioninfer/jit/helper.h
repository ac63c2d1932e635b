/*
 * A request for a kernel function starts in KernelFuncs::At, which turns the attribute into a
 * 64-bit key and returns the thread's earlier choice for it, if there is one. On a miss the
 * candidates are collected as Kernel objects, converted to plain function pointers, and the first
 * is kept. Pool entries are filed by kernel type alone, so dynamic_cast picks out those of the
 * wanted tuple. The kernels belong to the pools, and callers receive unowned pointers. The
 * registrar at the end fills those pools and has to run before the first lookup of a type.
 */
#pragma once
// Looking kernels up: the candidate implementations of a tuple for an
// attribute in their order of preference, the per-thread cache of chosen
// functions, and registration.

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "visioninfer/jit/kernel_pool.h"

namespace varsok::lite::jit {

// Carries no detail about the tuple or attribute; a catch site sees just the type.
struct LookupFailed : std::exception {};

// Generated code of a float tuple, or null; no creator exists yet.
template <typename Tuple>
const Kernel* GetJitCode(const typename Tuple::attr_type& attr) {
  // The branch is resolved at compile time, so tuples of other element types get no code store or
  // creator search.
  if constexpr (!std::is_same_v<typename Tuple::data_type, float>) {
    return nullptr;
  } else {
    const int64_t key = JitCodeKey<typename Tuple::attr_type>(attr);
    auto& codes = JitCodePool<Tuple::kernel_type>::Instance();
    // Code made earlier on this thread is reused, so creators run on a miss alone.
    if (codes.Has(key)) return codes.Get(key);
    const auto& creators = JitCodeCreatorPool::Instance().AllCreators();
    const auto found = creators.find(KernelKey(Tuple::kernel_type, CPUPlace()));
    if (found == creators.end()) return nullptr;
    for (const auto& c : found->second) {
      // GenCreator says nothing of the attribute type, so the cast skips creators filed under this
      // kernel type but written for another record.
      const auto* creator = dynamic_cast<const JitCodeCreator<typename Tuple::attr_type>*>(c.get());
      if (creator == nullptr || !creator->CanCreate(attr)) continue;
      std::unique_ptr<GenBase> code = creator->CreateCode(attr);
      if (code == nullptr) continue;
      codes.Insert(key, std::move(code));
      // Read back from the store because the move left `code` empty; the store keeps ownership, so
      // the pointer lasts as long as this thread's store.
      return codes.Get(key);
    }
    return nullptr;
  }
}

// The reference implementation; a kernel type without one fails.
template <typename Tuple>
const Kernel* GetReferKernel() {
  const auto& pool = ReferKernelPool::Instance().AllKernels();
  const auto found = pool.find(KernelKey(Tuple::kernel_type, CPUPlace()));
  // Two different misses: no list under the key throws here, while a list without this tuple, say
  // one of another element type, gives null below.
  if (found == pool.end()) throw LookupFailed();
  for (const auto& k : found->second) {
    if (dynamic_cast<const ReferKernel<Tuple>*>(k.get()) != nullptr) return k.get();
  }
  return nullptr;
}

// Generated code first, then the other implementations that take the
// attribute in registration order, the reference last.
template <typename Tuple, typename Place = CPUPlace>
std::vector<const Kernel*> GetAllCandidateKernels(const typename Tuple::attr_type& attr) {
  std::vector<const Kernel*> kernels;
  if (const Kernel* code = GetJitCode<Tuple>(attr)) kernels.push_back(code);
  const auto& pool = KernelPool::Instance().AllKernels();
  const auto found = pool.find(KernelKey(Tuple::kernel_type, CPUPlace()));
  if (found != pool.end()) {
    for (const auto& k : found->second) {
      // Float and double versions of a type share one list; the cast drops those with another
      // signature before the attribute is tested.
      const auto* more = dynamic_cast<const KernelMore<Tuple>*>(k.get());
      if (more != nullptr && more->CanBeUsed(attr)) kernels.push_back(more);
    }
  }
  const Kernel* refer = GetReferKernel<Tuple>();
  if (refer == nullptr) throw LookupFailed();
  kernels.push_back(refer);
  return kernels;
}

template <typename Tuple, typename Place = CPUPlace>
std::vector<std::pair<std::string, typename Tuple::func_type>> GetAllCandidateFuncsWithTypes(
    const typename Tuple::attr_type& attr) {
  using Func = typename Tuple::func_type;
  std::vector<std::pair<std::string, Func>> funcs;
  for (const Kernel* k : GetAllCandidateKernels<Tuple, Place>(attr)) {
    if (k == nullptr) throw LookupFailed();
    const std::string type = k->ImplType();
    // The name decides how the function is reached: generated code is entered at its first byte,
    // other kernels hand over a stored pointer.
    if (type == "JitCode") {
      const auto* code = dynamic_cast<const GenBase*>(k);
      if (code == nullptr) throw LookupFailed();
      if (dump_jitcode) code->dumpCode(code->CodeStart());
      funcs.emplace_back(type,
                         reinterpret_cast<Func>(const_cast<unsigned char*>(code->CodeStart())));
    } else {
      const auto* more = dynamic_cast<const KernelMore<Tuple>*>(k);
      if (more == nullptr) throw LookupFailed();
      funcs.emplace_back(type, more->GetFunc());
    }
  }
  return funcs;
}

template <typename Tuple, typename Place = CPUPlace>
std::vector<typename Tuple::func_type> GetAllCandidateFuncs(const typename Tuple::attr_type& attr) {
  std::vector<typename Tuple::func_type> funcs;
  for (const auto& entry : GetAllCandidateFuncsWithTypes<Tuple, Place>(attr)) {
    funcs.push_back(entry.second);
  }
  return funcs;
}

// The calling thread's choices for one tuple; a choice, once made, stays.
template <typename Tuple, typename Place = CPUPlace>
class KernelFuncs {
 public:
  using func_type = typename Tuple::func_type;
  static KernelFuncs& Cache() {
    // One cache per thread, so At reads and writes the map without a lock.
    static thread_local KernelFuncs g_func_cache;
    return g_func_cache;
  }
  func_type At(const typename Tuple::attr_type& attr) {
    const int64_t key = JitCodeKey<typename Tuple::attr_type>(attr);
    const auto found = funcs_.find(key);
    if (found != funcs_.end()) return found->second;
    // A failed lookup throws before the map is touched, so the next call with this key searches
    // again.
    const std::vector<func_type> candidates = GetAllCandidateFuncs<Tuple, Place>(attr);
    if (candidates.empty()) throw LookupFailed();
    // Attributes with equal keys share this choice; CanBeUsed is not asked again for them.
    funcs_.emplace(key, candidates.front());
    return candidates.front();
  }

 private:
  std::map<int64_t, func_type> funcs_;
};

// Inserts one default-constructed object of each class, in order, under the
// key.
template <typename Pool, typename Place, typename... Impls>
struct JitKernelRegistrarFunctor {
  // The result is true so that a call can initialise a namespace-scope constant and thereby run
  // during loading.
  bool operator()(const KernelKey& key) const {
    (Pool::Instance().Insert(key, std::make_unique<const Impls>()), ...);
    return true;
  }
};

}  // namespace varsok::lite::jit
