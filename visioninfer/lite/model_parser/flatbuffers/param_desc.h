#pragma once
// FlatBuffers parameter descriptions: the mutable ParamDesc and
// CombinedParamsDesc through which savers fill tensors, and the read-only views
// through which loaders read a verified buffer in place.
//
// A tensor's sequence offsets travel in the LoD tensor table's two LoD
// fields: `lod_level` holds the number of levels and `lod` the levels one
// after the other, each as its length followed by its offsets. A parameter
// without LoD has `lod_level` 0 and an empty `lod`, as models without
// sequence data have always been written. A reader refuses a `lod` that does
// not hold exactly `lod_level` levels, or a negative length or offset.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace flatbuffers {
class DetachedBuffer;
}

namespace varsok::lite::fbs::proto {
struct ParamDescT;
struct ParamDesc;
struct CombinedParamsDescT;
struct CombinedParamsDesc;
namespace ParamDesc_ {
struct LoDTensorDescT;
struct LoDTensorDesc;
}  // namespace ParamDesc_
}  // namespace varsok::lite::fbs::proto

namespace varsok::lite::model_parser {
class Buffer;
}

namespace varsok::lite::fbs {

class ParamDesc : public ParamDescAPI {
 public:
  // Owns a new record: empty name, an empty BOOL LoD tensor.
  ParamDesc();
  // Borrows the record; an empty variable gets an empty LoD tensor, any other
  // kind fails.
  explicit ParamDesc(proto::ParamDescT* desc);
  ~ParamDesc() override;
  ParamDesc(const ParamDesc&) = delete;
  ParamDesc& operator=(const ParamDesc&) = delete;

  std::string Name() const override;
  void SetName(const std::string& name) override;
  std::vector<int64_t> Dim() const override;
  void SetDim(const std::vector<int64_t>& dims) override;
  std::vector<std::vector<uint64_t>> LoD() const override;
  // Fails for an offset beyond the signed 64-bit range.
  void SetLoD(const std::vector<std::vector<uint64_t>>& lod) override;
  VarDataType GetDataType() const override;
  void SetDataType(VarDataType type) override;
  const void* GetData() const override;
  size_t byte_size() const override;
  void SetData(const void* data, size_t byte_size) override;

  // Packs the record as a root ParamDesc into data() / buf_size().
  void SyncBuffer();
  const uint8_t* data() const;
  size_t buf_size() const;

  proto::ParamDescT* raw_desc() const { return desc_; }

 private:
  void Init();

  bool owned_{false};
  proto::ParamDescT* desc_;
  proto::ParamDesc_::LoDTensorDescT* tensor_{nullptr};
  std::unique_ptr<flatbuffers::DetachedBuffer> buf_;
};

class CombinedParamsDesc : public CombinedParamsDescAPI {
 public:
  CombinedParamsDesc();
  ~CombinedParamsDesc() override;

  // i must be below GetParamsSize().
  const ParamDescReadAPI* GetParamDesc(size_t i) const override;
  size_t GetParamsSize() const override;
  ParamDescWriteAPI* AddParamDesc() override;

  void SyncBuffer();
  const uint8_t* data() const;
  size_t buf_size() const;

 private:
  void SyncParams();

  std::unique_ptr<flatbuffers::DetachedBuffer> buf_;
  std::unique_ptr<proto::CombinedParamsDescT> desc_;
  std::vector<std::unique_ptr<ParamDesc>> params_;
};

// Reads one ParamDesc table in place; the bytes must outlive the view.
class ParamDescView : public ParamDescReadAPI {
 public:
  explicit ParamDescView(const proto::ParamDesc* desc);
  // Verifies the buffer as a root ParamDesc first.
  explicit ParamDescView(const model_parser::Buffer* buffer);

  // Up to the first NUL byte.
  std::string Name() const override;
  std::vector<int64_t> Dim() const override;
  std::vector<std::vector<uint64_t>> LoD() const override;
  VarDataType GetDataType() const override;
  const void* GetData() const override;
  size_t byte_size() const override;

 private:
  void Init();

  const proto::ParamDesc* desc_;
  const proto::ParamDesc_::LoDTensorDesc* tensor_{nullptr};
};

class CombinedParamsDescView : public CombinedParamsDescReadAPI {
 public:
  // Takes the bytes over and verifies them as a root CombinedParamsDesc.
  explicit CombinedParamsDescView(std::unique_ptr<model_parser::Buffer> buffer);
  ~CombinedParamsDescView() override;

  // Fails unless i < GetParamsSize().
  const ParamDescReadAPI* GetParamDesc(size_t i) const override;
  size_t GetParamsSize() const override { return params_.size(); }

 private:
  std::vector<ParamDescView> params_;
  std::unique_ptr<model_parser::Buffer> buffer_;
};

}  // namespace varsok::lite::fbs
