#pragma once
// The steps every ability family's C entries share: load, unload and run of
// a base ability, and load of a compound one. Each family checks its own
// arguments and builds its key, then hands over to these.

#include <new>
#include <string>

#include "vision/face_instance.h"
#include "vision/qzface.h"

namespace qzface {

// Whether the record can be wrapped as a frame: sizes not negative, and
// pixels behind it unless it is empty. An empty frame wraps; the abilities
// then do with it what they do with any frame they find no face in.
inline bool wrappable_image(const QZFaceImageInstance& image) {
  if (image.height < 0 || image.width < 0) return false;
  return image.data != nullptr || image.height == 0 || image.width == 0;
}

// Registers a new Ability under `key` before initialising it; a failed init
// removes it again (-10). `conf` is the record to copy (defaults already
// applied by the caller).
template <typename Ability>
int load_base_ability(FaceInstance* instance, const std::string& key, const void* conf,
                      int64_t model_len, const unsigned char* model) {
  IFaceBaseAbility* existing = nullptr;
  if (instance->get_base_ability(key, existing) == 0) return QZFACE_ERR_LOADED;
  auto* ability = new (std::nothrow) Ability();
  if (ability == nullptr) return QZFACE_ERR_MEMORY;
  if (instance->set_base_ability(key, ability) != 0) {
    delete ability;
    return QZFACE_ERR_LOADED;
  }
  if (ability->init(conf, model_len, model) != 0) {
    instance->destroy_base_ability(key);
    return QZFACE_ERR_INIT;
  }
  return QZFACE_OK;
}

// Registers a new Ability under `key`, then initialises it with the instance;
// a failed init leaves it registered (an unload removes it).
template <typename Ability>
int load_compound_ability(FaceInstance* instance, const std::string& key, const void* conf) {
  IFaceCompoundAbility* existing = nullptr;
  if (instance->get_compound_ability(key, existing) == 0) return QZFACE_ERR_LOADED;
  auto* ability = new (std::nothrow) Ability();
  if (ability == nullptr) return QZFACE_ERR_MEMORY;
  if (instance->set_compound_ability(key, ability) != 0) {
    delete ability;
    return QZFACE_ERR_LOADED;
  }
  return ability->init(instance, conf) != 0 ? QZFACE_ERR_INIT : QZFACE_OK;
}

// Runs the base ability under `key`: -11 when absent, -14 when its run fails.
inline int run_base_ability(FaceInstance* instance, const std::string& key, const void* input,
                            void** result) {
  IFaceBaseAbility* ability = nullptr;
  if (instance->get_base_ability(key, ability) != 0) return QZFACE_ERR_NOT_LOADED;
  return ability->run(input, result) != 0 ? QZFACE_ERR_RUN : QZFACE_OK;
}

}  // namespace qzface
