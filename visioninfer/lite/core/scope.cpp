/*
 * Keeps named variables in a tree of scopes, each owning its variables and its child scopes.
 * FindVar looks in its own scope and then up the parents, so an inner name hides an outer one.
 * Variables are held by pointer, so adding more does not move those already handed out.
 */
#include "visioninfer/lite/core/scope.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace varsok::lite {

// Creation and lookup have separate locks: variables are created only while a
// model loads and looked up only while it runs.
struct Scope::Locks {
  std::shared_mutex kids;
  std::shared_mutex creation;
  std::shared_mutex lookup;
};

Scope::Scope() : locks_(std::make_unique<Locks>()) {}

// Deleting a child runs this destructor for it in turn, so the whole subtree goes and references
// from NewScope end here.
Scope::~Scope() {
  std::unique_lock lock(locks_->kids);
  for (Scope* kid : kids_) delete kid;
  kids_.clear();
}

Scope& Scope::NewScope() const {
  std::unique_lock lock(locks_->kids);
  auto* kid = new Scope();
  kid->parent_ = this;
  kids_.push_back(kid);
  return *kid;
}

// Creates only when no scope up to the root has the name; otherwise the ancestor's variable is
// returned.
Variable* Scope::Var(const std::string& name) {
  std::unique_lock lock(locks_->creation);
  if (Variable* found = FindVar(name)) return found;
  auto& slot = vars_[name];
  slot = std::make_unique<Variable>();
  return slot.get();
}

// Ignores the parents, so it can create a variable that hides an ancestor's.
Variable* Scope::LocalVar(const std::string& name) {
  std::unique_lock lock(locks_->creation);
  if (Variable* found = FindLocalVar(name)) return found;
  auto& slot = vars_[name];
  slot = std::make_unique<Variable>();
  return slot.get();
}

Variable* Scope::FindLocalVar(const std::string& name) const {
  std::shared_lock lock(locks_->lookup);
  auto it = vars_.find(name);
  return it == vars_.end() ? nullptr : it->second.get();
}

Variable* Scope::FindVar(const std::string& name) const {
  Variable* found = FindLocalVar(name);
  std::shared_lock lock(locks_->lookup);
  for (const Scope* s = parent_; found == nullptr && s != nullptr; s = s->parent_) {
    found = s->FindLocalVar(name);
  }
  return found;
}

std::vector<std::string> Scope::LocalVarNames() const {
  std::shared_lock lock(locks_->lookup);
  std::vector<std::string> names;
  names.reserve(vars_.size());
  for (const auto& [name, var] : vars_) names.push_back(name);
  return names;
}

// Lists ancestors only, nearest first; a name held by two of them appears twice.
std::vector<std::string> Scope::AttributeVarNames() const {
  std::vector<std::string> names;
  for (const Scope* s = parent_; s != nullptr; s = s->parent_) {
    auto local = s->LocalVarNames();
    names.insert(names.end(), local.begin(), local.end());
  }
  std::erase(names, std::string("feed"));
  std::erase(names, std::string("fetch"));
  return names;
}

}  // namespace varsok::lite
