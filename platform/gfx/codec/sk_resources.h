#pragma once
// Where documents get their external resources: image assets and raw bytes by path and name.
// The data-URI proxy answers "data:...;base64," names itself and passes every other name on;
// the file provider reads files below its base folder.
#include "platform/gfx/core/sk_data.h"
#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/raster/sk_image.h"

namespace skresources {

class ImageAsset : public SkRefCnt {
 public:
  virtual bool isMultiFrame() = 0;
  // The picture at time t (seconds); null when it cannot be decoded.
  virtual sk_sp<SkImage> getFrame(float t) = 0;
};

// An encoded image, decoded when a frame is first asked for. Only the first frame is shown.
class MultiFrameImageAsset final : public ImageAsset {
 public:
  // Null when no codec reads the data (or the image is too large).
  static sk_sp<MultiFrameImageAsset> Make(sk_sp<SkData> data, bool predecode = false);
  bool isMultiFrame() override { return false; }
  sk_sp<SkImage> getFrame(float t) override;

 private:
  explicit MultiFrameImageAsset(sk_sp<SkImage> image) : image_(std::move(image)) {}
  sk_sp<SkImage> image_;
};

class ResourceProvider : public SkRefCnt {
 public:
  // Null when there is no such resource.
  virtual sk_sp<SkData> load(const char resourcePath[], const char resourceName[]) const { return nullptr; }
  virtual sk_sp<ImageAsset> loadImageAsset(const char resourcePath[], const char resourceName[],
                                           const char resourceId[]) const {
    return nullptr;
  }
};

// Reads files below a folder. Names that are absolute or climb out of it ("..") are refused:
// documents, and the peers who send them, choose the names.
class FileResourceProvider final : public ResourceProvider {
 public:
  // Null when baseDir is not a folder.
  static sk_sp<FileResourceProvider> Make(SkString baseDir, bool predecode = false);
  sk_sp<SkData> load(const char resourcePath[], const char resourceName[]) const override;
  sk_sp<ImageAsset> loadImageAsset(const char resourcePath[], const char resourceName[],
                                   const char resourceId[]) const override;

 private:
  FileResourceProvider(SkString dir, bool predecode) : dir_(std::move(dir)), predecode_(predecode) {}
  SkString dir_;
  bool predecode_;
};

// Decodes base64 data URIs ("data:<type>;base64,<data>", blanks in the data skipped); any
// other name goes to the proxied provider, when there is one.
class DataURIResourceProviderProxy : public ResourceProvider {
 public:
  static sk_sp<DataURIResourceProviderProxy> Make(sk_sp<ResourceProvider> proxied, bool predecode = false);
  sk_sp<SkData> load(const char resourcePath[], const char resourceName[]) const override;
  sk_sp<ImageAsset> loadImageAsset(const char resourcePath[], const char resourceName[],
                                   const char resourceId[]) const override;

 private:
  DataURIResourceProviderProxy(sk_sp<ResourceProvider> proxied, bool predecode)
      : proxied_(std::move(proxied)), predecode_(predecode) {}
  sk_sp<ResourceProvider> proxied_;
  bool predecode_;
};

// The bytes of a base64 data URI; null for any other text.
sk_sp<SkData> DecodeDataURI(const char* uri);

}  // namespace skresources
