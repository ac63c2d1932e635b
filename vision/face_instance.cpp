#include "vision/face_instance.h"

#include <new>

#include "vision/qzface.h"

namespace qzface {

namespace {

template <typename Ability>
int lookup(std::map<std::string, Ability*>& registry, const std::string& name, Ability*& out) {
  auto it = registry.find(name);
  out = it == registry.end() ? nullptr : it->second;
  return out == nullptr ? -1 : 0;
}

template <typename Ability>
int insert(std::map<std::string, Ability*>& registry, std::mutex& lock, const std::string& name,
           Ability* ability) {
  if (registry.count(name) != 0) return -1;
  std::lock_guard<std::mutex> guard(lock);
  registry.emplace(name, ability);
  return 0;
}

template <typename Ability>
void destroy(std::map<std::string, Ability*>& registry, std::mutex& lock,
             const std::string& name) {
  if (name.empty()) return;
  std::lock_guard<std::mutex> guard(lock);
  auto it = registry.find(name);
  if (it == registry.end()) return;
  delete it->second;
  registry.erase(it);
}

template <typename Ability>
void destroy_each(std::map<std::string, Ability*>& registry, std::mutex& lock) {
  for (auto& entry : registry) {
    std::lock_guard<std::mutex> guard(lock);
    delete entry.second;
    entry.second = nullptr;
  }
  registry.clear();
}

std::map<int, int>& log_store() {
  static std::map<int, int> store;
  return store;
}

}  // namespace

// Destroying an instance destroys what is still registered in it.
FaceInstance::~FaceInstance() { destroy_all(); }

int FaceInstance::get_base_ability(std::string name, IFaceBaseAbility*& ability) {
  return lookup(base_, name, ability);
}

int FaceInstance::get_compound_ability(std::string name, IFaceCompoundAbility*& ability) {
  return lookup(compound_, name, ability);
}

int FaceInstance::set_base_ability(std::string name, IFaceBaseAbility* ability) {
  return insert(base_, base_lock_, name, ability);
}

int FaceInstance::set_compound_ability(std::string name, IFaceCompoundAbility* ability) {
  return insert(compound_, compound_lock_, name, ability);
}

void FaceInstance::destroy_base_ability(std::string name) { destroy(base_, base_lock_, name); }

void FaceInstance::destroy_compound_ability(std::string name) {
  destroy(compound_, compound_lock_, name);
}

void FaceInstance::destroy_all() {
  destroy_each(base_, base_lock_);
  destroy_each(compound_, compound_lock_);
}

void FaceLog::set_log_status(int type, int status) {
  if (type == QZFACE_LOG_TYPE_ALL) {
    for (int t : {QZFACE_LOG_TYPE_0, QZFACE_LOG_TYPE_1, QZFACE_LOG_TYPE_2}) log_store()[t] = status;
    return;
  }
  log_store()[type] = status;
}

int FaceLog::get_log_status(int type) {
  auto it = log_store().find(type);
  return it == log_store().end() ? 0 : it->second;
}

FaceInstance* instance_of(QZFaceHandle handle) { return reinterpret_cast<FaceInstance*>(handle); }

}  // namespace qzface

extern "C" int qzface_create_instance(QZFaceHandle* instance) {
  if (instance == nullptr) return QZFACE_ERR_ARGUMENT;
  auto* created = new (std::nothrow) qzface::FaceInstance();
  *instance = reinterpret_cast<QZFaceHandle>(created);
  return created == nullptr ? QZFACE_ERR_MEMORY : QZFACE_OK;
}

extern "C" int qzface_destroy_instance(QZFaceHandle instance) {
  if (instance == nullptr) return QZFACE_ERR_ARGUMENT;
  delete qzface::instance_of(instance);
  return QZFACE_OK;
}

extern "C" int qzface_manage_log(QZFaceLogType type, int status) {
  qzface::FaceLog::set_log_status(type, status);
  return QZFACE_OK;
}

extern "C" int qzface_get_log_status(QZFaceLogType type) {
  return qzface::FaceLog::get_log_status(type);
}
