#pragma once
// The cipher of face model payloads: AES-256 in counter mode, so a payload
// deciphers to as many bytes as it holds. The key is a setting, never part
// of the library: QZFACE_MODEL_KEY, 64 hexadecimal digits.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace qzface {

using ModelKey = std::array<unsigned char, 32>;

// The configured key, or nothing when the setting is absent or malformed.
std::optional<ModelKey> model_key();

class ModelCipher {
 public:
  enum Mode { kDecipher = 0, kEncipher = 1 };
  // Null when no context can be made (no key, or the library refuses).
  static std::unique_ptr<ModelCipher> create(Mode mode, const std::optional<ModelKey>& key);
  ~ModelCipher();
  // n bytes in, n bytes out; 0 on success.
  int run(int64_t n, const unsigned char* in, unsigned char* out);

 private:
  struct Impl;
  explicit ModelCipher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qzface
