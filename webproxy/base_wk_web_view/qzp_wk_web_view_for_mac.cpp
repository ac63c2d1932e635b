// The shared library's own translation unit: the classes come in whole from
// the static libraries it is linked from.
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
