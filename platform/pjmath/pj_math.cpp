#include "platform/pjmath/pj_math.h"

#include <cmath>

void pj_math_stat_init(pj_math_stat* stat) { *stat = pj_math_stat{}; }

void pj_math_stat_update(pj_math_stat* stat, int32_t value) {
  stat->last = value;
  stat->n += 1;
  if (stat->n == 1) {
    stat->max = stat->min = value;
  } else {
    if (value > stat->max) stat->max = value;
    if (value < stat->min) stat->min = value;
  }
  // Welford's step keeps the mean and the squared deviations without a sum that overflows.
  const double before = stat->fmean_;
  const double mean = before + (double(value) - before) / stat->n;
  stat->m2_ += (double(value) - before) * (double(value) - mean);
  stat->fmean_ = float(mean);
  // The float mean of samples near the ends of int's range can round past them.
  const double rounded = std::floor(double(stat->fmean_) + 0.5);
  stat->mean = rounded >= 2147483647.0 ? INT32_MAX : rounded <= -2147483648.0 ? INT32_MIN : int32_t(rounded);
}
