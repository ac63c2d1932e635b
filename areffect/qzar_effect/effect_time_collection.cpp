/*
 * Clears the stage durations by assigning a zeroed record to them.
 */
#include "areffect/qzar_effect/effect_time_collection.h"

namespace qzar {

void EffectTimeCollection::reset() { cost_ = qzar_time_cost_t{}; }

}  // namespace qzar
