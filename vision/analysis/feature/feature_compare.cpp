// Comparison of two features and the mapping of a similarity to a score.
#include <cmath>
#include <cstring>
#include <vector>

#include "vision/analysis/feature/face_feature.h"

namespace qzface {

class SafeFeatureDistance {
 public:
  explicit SafeFeatureDistance(bool scrambled) : scrambled_(scrambled) {}
  float get_consine_distance(const unsigned char* a, const unsigned char* b, size_t bytes) const {
    std::vector<unsigned char> copy_a(bytes, 0), copy_b(bytes, 0);
    const auto prepare = [&](const unsigned char* in, std::vector<unsigned char>& out) {
      if (in == nullptr) return;
      if (scrambled_)
        scramble_feature_bytes(in, out.data(), bytes);
      else
        std::memcpy(out.data(), in, bytes);
    };
    prepare(a, copy_a);
    prepare(b, copy_b);
    const size_t n = bytes / 4;
    double dot = 0, na = 0, nb = 0;
    for (size_t i = 0; i < n; ++i) {
      float x = 0, y = 0;
      std::memcpy(&x, copy_a.data() + 4 * i, 4);
      std::memcpy(&y, copy_b.data() + 4 * i, 4);
      dot += x * y;
      na += x * x;
      nb += y * y;
    }
    return static_cast<float>(dot / (std::sqrt(nb) * std::sqrt(na)));
  }

 private:
  bool scrambled_;
};

}  // namespace qzface

extern "C" int qzface_feature_compare(QZFaceHandle instance, const QZFaceFeature* first,
                                      const QZFaceFeature* second, QZFaceFeatureType type, int map,
                                      float* score) {
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (first == nullptr || second == nullptr || score == nullptr) return QZFACE_ERR_ARGUMENT;
  // The second is read with the first's length: it must hold at least as
  // many values. A feature without values reads as zeros, which compare as
  // no number.
  if (first->size < 0 || second->size < first->size) return QZFACE_ERR_ARGUMENT;
  const qzface::SafeFeatureDistance distance(true);
  *score = distance.get_consine_distance(reinterpret_cast<const unsigned char*>(first->data),
                                         reinterpret_cast<const unsigned char*>(second->data),
                                         static_cast<size_t>(first->size) * 4);
  if (map == 0) return QZFACE_OK;
  return qzface_percent_map(instance, type, score, *score);
}

extern "C" int qzface_percent_map(QZFaceHandle instance, QZFaceFeatureType type, float* score,
                                  float similarity) {
  if (static_cast<uint32_t>(type) > 3) return QZFACE_ERR_TYPE;
  if (instance == nullptr) return QZFACE_ERR_INSTANCE;
  if (score == nullptr) return QZFACE_ERR_ARGUMENT;
  const qzface::FaceAbilityFeature* ability = qzface::find_feature_ability(instance, type);
  if (ability == nullptr) return QZFACE_ERR_TYPE;
  const auto& a = ability->score_map.scores;
  const auto& b = ability->score_map.points;
  // A polyline needs two points, each with its score.
  if (b.size() < 2 || a.size() < b.size()) return QZFACE_ERR_TYPE;
  const size_t m = b.size();
  const float distance = 1 - similarity;
  const float d = std::isnan(distance) ? b[m - 1] : std::min(distance, b[m - 1]);
  for (size_t i = 1; i < m; ++i) {
    if (d <= b[i]) {
      *score = a[i - 1] + (d - b[i - 1]) * (a[i] - a[i - 1]) / (b[i] - b[i - 1]);
      return QZFACE_OK;
    }
  }
  return QZFACE_ERR_TYPE;  // points that do not ascend to the clamp
}
