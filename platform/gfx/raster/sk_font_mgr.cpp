/*
 * Hands out one process-wide font manager, created at the first call, and wraps a resource
 * provider in a data-URI proxy.
 */
#include "platform/gfx/raster/sk_font_mgr.h"

sk_sp<SkFontMgr> SkFontMgr::RefDefault() {
  static SkFontMgr* instance = new SkFontMgr();  // process-wide, never freed
  return sk_ref_sp(instance);
}

sk_sp<skresources::DataURIResourceProviderProxy> skresources::DataURIResourceProviderProxy::Make(
    sk_sp<ResourceProvider> proxied) {
  return sk_sp<DataURIResourceProviderProxy>(new DataURIResourceProviderProxy(std::move(proxied)));
}
