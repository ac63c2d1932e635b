#include "areffect/render/base/ref.h"

namespace ae {

void Ref::release() {
  if (--reference_count_ == 0) delete this;
}

}  // namespace ae
