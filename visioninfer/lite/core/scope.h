#pragma once
// Named variables in nested scopes. The model's parameters live in the root
// scope, the execution scope is its child, and operators find their tensors by
// name through the chain of parents.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/any.h"

namespace varsok::lite {

class Variable {
 public:
  template <typename T>
  const T& Get() const {
    return blob_.get<T>();
  }
  template <typename T>
  T* GetMutable() {
    return blob_.get_mutable<T>();
  }
  template <typename T>
  bool IsType() const {
    return blob_.is_type<T>();
  }
  Any* mutable_blob() { return &blob_; }
  const Any& blob() const { return blob_; }

 private:
  Any blob_;
};

class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // A child owned by this scope.
  Scope& NewScope() const;
  // The variable of this name here or in an ancestor, created here when none has it.
  Variable* Var(const std::string& name);
  // The variable of this name in this scope only; shadows an ancestor's.
  Variable* LocalVar(const std::string& name);
  // nullptr when absent.
  Variable* FindVar(const std::string& name) const;
  Variable* FindLocalVar(const std::string& name) const;
  // This scope's own names, ascending by bytes.
  std::vector<std::string> LocalVarNames() const;
  // Every ancestor's names from the parent up, without "feed" and "fetch".
  std::vector<std::string> AttributeVarNames() const;

  const Scope* parent() const { return parent_; }

 private:
  struct Locks;

  mutable std::list<Scope*> kids_;
  const Scope* parent_{nullptr};
  std::map<std::string, std::unique_ptr<Variable>> vars_;
  std::unique_ptr<Locks> locks_;
};

}  // namespace varsok::lite
