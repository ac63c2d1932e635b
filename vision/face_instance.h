#pragma once
// An SDK instance: two registries of abilities keyed by name. The instance
// owns every registered ability. Insertion and removal take the registry's
// lock; lookups take none, so one thread uses an instance at a time.

#include <map>
#include <mutex>
#include <string>

#include "vision/face_ability.h"

namespace qzface {

class FaceInstance {
 public:
  FaceInstance() = default;
  FaceInstance(const FaceInstance&) = delete;
  FaceInstance& operator=(const FaceInstance&) = delete;
  ~FaceInstance();

  // 0 and the ability, or -1 and null when the name is not registered.
  int get_base_ability(std::string name, IFaceBaseAbility*& ability);
  int get_compound_ability(std::string name, IFaceCompoundAbility*& ability);
  // 0, or -1 when the name is already registered (the caller keeps the
  // ability then). On success the instance owns it.
  int set_base_ability(std::string name, IFaceBaseAbility* ability);
  int set_compound_ability(std::string name, IFaceCompoundAbility* ability);
  // An empty or unknown name is ignored.
  void destroy_base_ability(std::string name);
  void destroy_compound_ability(std::string name);
  void destroy_all();

 private:
  std::map<std::string, IFaceBaseAbility*> base_;
  std::map<std::string, IFaceCompoundAbility*> compound_;
  std::mutex base_lock_;
  std::mutex compound_lock_;
};

// Process-wide log switches; nothing in the SDK reads them back.
class FaceLog {
 public:
  static void set_log_status(int type, int status);
  static int get_log_status(int type);
};

}  // namespace qzface

struct FaceInstanceHandle;
namespace qzface {
// The instance behind a C handle.
FaceInstance* instance_of(FaceInstanceHandle* handle);
}  // namespace qzface
