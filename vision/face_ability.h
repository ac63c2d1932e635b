#pragma once
// The two kinds of ability an instance holds. Base abilities run on their own
// model (or none); compound abilities drive other abilities of the instance.

#include <cstdint>

namespace qzface {

class FaceInstance;

class IFaceBaseAbility {
 public:
  // Copies the family's configuration record and builds the ability from
  // the model bytes (length 0 and no bytes for abilities without a model).
  // 0 on success.
  virtual int init(const void* conf, int64_t model_len, const unsigned char* model) = 0;
  // Runs on the family's input record; *result receives a record the ability
  // owns until its next run. 0 on success.
  virtual int run(const void* input, void** result) = 0;
  // The stored configuration copy, or null for an ability that has none.
  virtual const void* get_conf() = 0;
  // Releases the inference adapter and working buffers; 0.
  virtual int uninit() = 0;
  virtual ~IFaceBaseAbility() = default;
};

class IFaceCompoundAbility {
 public:
  virtual ~IFaceCompoundAbility() = default;
  virtual int init(FaceInstance* instance, const void* conf) = 0;
  virtual int run(const void* input, void** result) = 0;
  virtual int uninit() = 0;
};

}  // namespace qzface
