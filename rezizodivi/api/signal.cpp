#include "rezizodivi/api/signal.h"

#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_dom.h"

void Signal::sendDOMOnly(sk_sp<SkSVGDOM>& dom) {
  const char* id = dom && dom->getRoot() ? dom->getRoot()->getId().c_str() : "";
  logger::logE("<Signal>: sendDOMOnly missed, as transport is not ready. id:%s", id);
}
