#pragma once
// Font managers and resource providers are placeholders until text and images arrive: the
// element model holds references to them, nothing asks them for anything yet.
#include "platform/gfx/core/sk_data.h"
#include "platform/gfx/core/sk_ref_cnt.h"

class SkFontMgr : public SkRefCnt {
 public:
  static sk_sp<SkFontMgr> RefDefault();
};

namespace skresources {
class ResourceProvider : public SkRefCnt {
 public:
  // Null: no resource is available yet.
  virtual sk_sp<SkData> load(const char resourcePath[], const char resourceName[]) const { return nullptr; }
};

class DataURIResourceProviderProxy : public ResourceProvider {
 public:
  static sk_sp<DataURIResourceProviderProxy> Make(sk_sp<ResourceProvider> proxied);

 private:
  explicit DataURIResourceProviderProxy(sk_sp<ResourceProvider> proxied) : proxied_(std::move(proxied)) {}
  sk_sp<ResourceProvider> proxied_;
};
}  // namespace skresources
