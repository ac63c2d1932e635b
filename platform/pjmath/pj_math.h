#pragma once
// A running statistic of integer samples (count, extremes, last value, mean), the small part of
// PJSIP's base library that the board's paint loop uses; PJSIP is not packaged here.
#include <cstdint>

struct pj_math_stat {
  int32_t n;      // samples so far
  int32_t max;
  int32_t min;
  int32_t last;
  int32_t mean;   // fmean_ rounded half up
  float fmean_;   // running mean
  double m2_;     // sum of squared deviations from the mean
};

void pj_math_stat_init(pj_math_stat* stat);
void pj_math_stat_update(pj_math_stat* stat, int32_t value);
