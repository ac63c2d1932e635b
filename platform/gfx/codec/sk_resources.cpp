/*
 * Turns resource names into bytes or image assets, from files under a base folder or from text
 * embedded in the name itself. Both providers get their bytes first, then hand them to
 * MultiFrameImageAsset::Make, which wraps a lazily decoded image. The proxy sits in front of
 * another provider and forwards what is not a data URI. Failures come back as null at each stage.
 */
#include "platform/gfx/codec/sk_resources.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/gfx/codec/sk_codec.h"
#include "platform/gfx/core/sk_base64.h"

namespace skresources {

namespace {

// Compares whole components between slashes, so "a/../b" is refused while "a..b" passes. An empty
// name does not climb; a leading slash does.
bool climbsOut(std::string_view name) {
  if (name.empty() || name.front() == '/') return !name.empty();
  size_t start = 0;
  // A trailing slash leaves start equal to size, which is still a valid substr position; the last
  // component moves start to size + 1 and ends the loop.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

sk_sp<SkData> DecodeDataURI(const char* uri) {
  if (!uri || std::strncmp(uri, "data:", 5) != 0) return nullptr;
  // The media type before the marker is skipped unchecked; 8 is the length of ";base64,".
  const char* encoding = std::strstr(uri + 5, ";base64,");
  if (!encoding) return nullptr;
  const char* b64 = encoding + 8;
  std::string packed;
  packed.reserve(std::strlen(b64));
  for (const char* c = b64; *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') packed.push_back(*c);
  size_t length = 0;
  // The first pass has no output and only yields the decoded length, which sizes the buffer for
  // the second.
  if (SkBase64::Decode(packed.data(), packed.size(), nullptr, &length) != SkBase64::kNoError) return nullptr;
  auto data = SkData::MakeUninitialized(length);
  if (SkBase64::Decode(packed.data(), packed.size(), data->writable_data(), &length) != SkBase64::kNoError)
    return nullptr;
  return data;
}

sk_sp<MultiFrameImageAsset> MultiFrameImageAsset::Make(sk_sp<SkData> data, bool predecode) {
  sk_sp<SkImage> image = SkImages::DeferredFromEncodedData(std::move(data));
  if (!image) return nullptr;
  // peekPixels makes the lazy image decode now, so damaged data fails here instead of at the first
  // getFrame.
  if (predecode && !image->peekPixels(nullptr)) return nullptr;
  return sk_sp<MultiFrameImageAsset>(new MultiFrameImageAsset(std::move(image)));
}

sk_sp<SkImage> MultiFrameImageAsset::getFrame(float) {
  // A lazy image that cannot be decoded has nothing to show.
  return image_ && image_->peekPixels(nullptr) ? image_ : nullptr;
}

sk_sp<FileResourceProvider> FileResourceProvider::Make(SkString baseDir, bool predecode) {
  struct stat st;
  // The folder is checked once, at creation; load does not repeat it.
  if (stat(baseDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return sk_sp<FileResourceProvider>(new FileResourceProvider(std::move(baseDir), predecode));
}

sk_sp<SkData> FileResourceProvider::load(const char resourcePath[], const char resourceName[]) const {
  std::string_view path(resourcePath ? resourcePath : ""), name(resourceName ? resourceName : "");
  // An empty path is fine and means the base folder itself, but a name is required. Both parts are
  // checked before joining: base "/assets", path "img" and name "a.png" give "/assets/img/a.png".
  if (name.empty() || climbsOut(path) || climbsOut(name)) return nullptr;
  std::string full(dir_.c_str());
  if (!path.empty()) full.append("/").append(path);
  full.append("/").append(name);
  return SkData::MakeFromFileName(full.c_str());
}

sk_sp<ImageAsset> FileResourceProvider::loadImageAsset(const char resourcePath[], const char resourceName[],
                                                        const char[]) const {
  sk_sp<SkData> data = load(resourcePath, resourceName);
  return data ? MultiFrameImageAsset::Make(std::move(data), predecode_) : nullptr;
}

sk_sp<DataURIResourceProviderProxy> DataURIResourceProviderProxy::Make(sk_sp<ResourceProvider> proxied, bool predecode) {
  return sk_sp<DataURIResourceProviderProxy>(new DataURIResourceProviderProxy(std::move(proxied), predecode));
}

sk_sp<SkData> DataURIResourceProviderProxy::load(const char resourcePath[], const char resourceName[]) const {
  // The prefix alone decides: a malformed data URI yields null and is never passed on to the
  // proxied provider.
  if (resourceName && std::strncmp(resourceName, "data:", 5) == 0) return DecodeDataURI(resourceName);
  return proxied_ ? proxied_->load(resourcePath, resourceName) : nullptr;
}

sk_sp<ImageAsset> DataURIResourceProviderProxy::loadImageAsset(const char resourcePath[], const char resourceName[],
                                                                const char resourceId[]) const {
  // Must test the same prefix as load, so that both treat a name alike. The path and id are
  // ignored for embedded data, and predecode_ applies to it alone; forwarded names follow the
  // proxied provider's own setting.
  if (resourceName && std::strncmp(resourceName, "data:", 5) == 0) {
    sk_sp<SkData> data = DecodeDataURI(resourceName);
    return data ? MultiFrameImageAsset::Make(std::move(data), predecode_) : nullptr;
  }
  return proxied_ ? proxied_->loadImageAsset(resourcePath, resourceName, resourceId) : nullptr;
}

}  // namespace skresources
