#pragma once
// Writes face model containers the way the model tools do: header items,
// the separator, then the payload (p_len leading bytes, the engine model,
// extra_len trailing bytes) enciphered with the configured key.

#include <string>

#include "vision/model_cipher.h"

namespace qzface::testing {

struct ContainerSpec {
  int model_num = 1;
  int model_channel = 3;
  int model_height = 4;
  int model_width = 4;
  int output_tensor_num = 1;
  int p_len = 8;
  int extra_len = 4;
  std::string more_items;  // further "key=value;" items
};

inline std::string header_of(const ContainerSpec& s, size_t model_len) {
  return "model_type=face;m_len=" + std::to_string(model_len) + ";p_len=" + std::to_string(s.p_len) +
         ";extra_len=" + std::to_string(s.extra_len) + ";model_num=" + std::to_string(s.model_num) +
         ";model_channel=" + std::to_string(s.model_channel) +
         ";model_height=" + std::to_string(s.model_height) +
         ";model_width=" + std::to_string(s.model_width) +
         ";output_tensor_num=" + std::to_string(s.output_tensor_num) + ";" + s.more_items;
}

// A container around `payload` exactly as given (no leading or trailing part).
inline std::string write_raw_container(const std::string& header, const std::string& payload) {
  std::string out = header + "QZFaceSecurityMark";
  std::string sealed(payload.size(), '\0');
  auto cipher = ModelCipher::create(ModelCipher::kEncipher, model_key());
  if (!cipher || cipher->run(static_cast<int64_t>(payload.size()),
                             reinterpret_cast<const unsigned char*>(payload.data()),
                             reinterpret_cast<unsigned char*>(sealed.data())) != 0)
    return {};
  return out + sealed;
}

inline std::string write_face_container(const std::string& model, const ContainerSpec& s = {}) {
  const std::string payload = std::string(s.p_len, 'P') + model + std::string(s.extra_len, 'E');
  return write_raw_container(header_of(s, model.size()), payload);
}

}  // namespace qzface::testing
