/*
 * Declares the abstract accessors through which a model is read and written: programs, blocks,
 * variables, operators, operator versions and parameters. Each kind has a read half and a write
 * half, so code that only inspects a model can ask for the read half alone. A third class joins
 * the two halves, except for the tensor description, whose halves are instead extended by those of
 * a parameter. The interfaces hold no state; storage and its ownership belong to the implementing
 * classes.
 */
#pragma once
// The enumerations shared by every model encoding and the accessor interfaces
// that the format-neutral description and each encoding's wrappers implement
// alike, so that one converter serves every encoding.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varsok::lite {

// 0-9 element types of tensor data, 10-20 kinds of variable. The encodings
// number some of these differently; their wrappers translate.
enum class VarDataType : int32_t {
  BOOL = 0,
  INT16 = 1,
  INT32 = 2,
  INT64 = 3,
  FP16 = 4,
  FP32 = 5,
  // FP64, SIZE_T and UINT8 have no row in the element table of tensor_helpers.cpp, so a parameter
  // of one of these types fails its lookup there.
  FP64 = 6,
  SIZE_T = 7,
  UINT8 = 8,
  INT8 = 9,
  // From here on the values name kinds of variable, which have no element width and fail the same
  // lookup.
  LOD_TENSOR = 10,
  SELECTED_ROWS = 11,
  FEED_MINIBATCH = 12,
  FETCH_LIST = 13,
  STEP_SCOPES = 14,
  LOD_RANK_TABLE = 15,
  LOD_TENSOR_ARRAY = 16,
  PLACE_LIST = 17,
  READER = 18,
  RAW = 19,
  TUPLE = 20,
};

// The distance from a single kind to its list kind is not constant: INT 0 pairs with INTS 3,
// BOOLEAN 6 with BOOLEANS 7, LONG 9 with LONGS 11. Code must therefore map them by name, not by
// arithmetic.
enum class OpAttrType : int32_t {
  INT = 0,
  FLOAT = 1,
  STRING = 2,
  INTS = 3,
  FLOATS = 4,
  STRINGS = 5,
  BOOLEAN = 6,
  BOOLEANS = 7,
  BLOCK = 8,
  LONG = 9,
  BLOCKS = 10,
  LONGS = 11,
};

class VarDescReadAPI {
 public:
  virtual std::string Name() const = 0;
  virtual VarDataType GetType() const = 0;
  virtual bool Persistable() const = 0;
  virtual std::vector<int64_t> GetShape() const = 0;
  virtual ~VarDescReadAPI() = default;
};

class VarDescWriteAPI {
 public:
  virtual void SetName(std::string name) = 0;
  virtual void SetType(VarDataType type) = 0;
  virtual void SetPersistable(bool persistable) = 0;
  virtual void SetShape(const std::vector<int64_t>& dims) = 0;
  virtual ~VarDescWriteAPI() = default;
};

// The two halves share no base class, so joining them needs no virtual inheritance. Both have
// virtual destructors, so an object may be deleted through a pointer to either half.
class VarDescAPI : public VarDescReadAPI, public VarDescWriteAPI {};

class OpDescReadAPI {
 public:
  virtual std::string Type() const = 0;
  // Arguments are grouped under a parameter name, and one parameter may carry several of them,
  // hence the list.
  virtual std::vector<std::string> Input(const std::string& param) const = 0;
  virtual std::vector<std::string> InputArgumentNames() const = 0;
  virtual std::vector<std::string> Output(const std::string& param) const = 0;
  virtual std::vector<std::string> OutputArgumentNames() const = 0;
  virtual bool HasAttr(const std::string& name) const = 0;
  virtual OpAttrType GetAttrType(const std::string& name) const = 0;
  virtual std::vector<std::string> AttrNames() const = 0;
  virtual ~OpDescReadAPI() = default;
};

class OpDescWriteAPI {
 public:
  virtual void SetType(const std::string& type) = 0;
  virtual void SetInput(const std::string& param, const std::vector<std::string>& args) = 0;
  virtual void SetOutput(const std::string& param, const std::vector<std::string>& args) = 0;
  virtual ~OpDescWriteAPI() = default;
};

// Attributes can be queried through the read half, while the write half covers the type and the
// arguments.
class OpDescAPI : public OpDescReadAPI, public OpDescWriteAPI {};

class BlockDescReadAPI {
 public:
  virtual int32_t Idx() const = 0;
  virtual int32_t ParentIdx() const = 0;
  // The contents of a block are visible here as counts; the variables and operators themselves are
  // not handed out by this interface.
  virtual size_t VarsSize() const = 0;
  virtual size_t OpsSize() const = 0;
  virtual int32_t ForwardBlockIdx() const = 0;
  virtual ~BlockDescReadAPI() = default;
};

class BlockDescWriteAPI {
 public:
  virtual void SetIdx(int32_t idx) = 0;
  virtual void SetParentIdx(int32_t idx) = 0;
  virtual void ClearVars() = 0;
  virtual void ClearOps() = 0;
  virtual void SetForwardBlockIdx(int32_t idx) = 0;
  virtual ~BlockDescWriteAPI() = default;
};

class BlockDescAPI : public BlockDescReadAPI, public BlockDescWriteAPI {};

class OpVersionMapReadAPI {
 public:
  virtual std::map<std::string, int32_t> GetOpVersionMap() const = 0;
  // -1 when the operator type has no recorded version.
  virtual int32_t GetOpVersionByName(const std::string& name) const = 0;
  virtual ~OpVersionMapReadAPI() = default;
};

class OpVersionMapWriteAPI {
 public:
  virtual void SetOpVersionMap(const std::map<std::string, int32_t>& op_version_map) = 0;
  virtual void AddOpVersion(const std::string& op_name, int32_t op_version) = 0;
  virtual ~OpVersionMapWriteAPI() = default;
};

class OpVersionMapAPI : public OpVersionMapReadAPI, public OpVersionMapWriteAPI {};

class ProgramDescReadAPI {
 public:
  virtual size_t BlocksSize() const = 0;
  // Presence is asked separately, since the number returned by Version has no value set aside to
  // mean that none is recorded.
  virtual bool HasVersion() const = 0;
  virtual int64_t Version() const = 0;
  virtual bool HasOpVersionMap() const = 0;
  virtual ~ProgramDescReadAPI() = default;
};

class ProgramDescWriteAPI {
 public:
  virtual void ClearBlocks() = 0;
  virtual void SetVersion(int64_t version) = 0;
  virtual ~ProgramDescWriteAPI() = default;
};

class ProgramDescAPI : public ProgramDescReadAPI, public ProgramDescWriteAPI {};

// A tensor's shape and element type, as every parameter encoding describes it.
class TensorInfoReadAPI {
 public:
  virtual std::vector<int64_t> Dim() const = 0;
  virtual VarDataType GetDataType() const = 0;
  virtual ~TensorInfoReadAPI() = default;
};

class TensorInfoWriteAPI {
 public:
  virtual void SetDim(const std::vector<int64_t>& dims) = 0;
  virtual void SetDataType(VarDataType type) = 0;
  // Writers that serialise on their own replace it; the base always fails.
  virtual void Sync();
  virtual ~TensorInfoWriteAPI() = default;
};

// One parameter: a named tensor description with its data bytes.
class ParamDescReadAPI : public TensorInfoReadAPI {
 public:
  virtual std::string Name() const = 0;
  // The tensor's sequence offsets, one list per level.
  virtual std::vector<std::vector<uint64_t>> LoD() const = 0;
  // The pointer is untyped and carries no length: byte_size bounds it, and GetDataType tells how
  // to interpret the elements.
  virtual const void* GetData() const = 0;
  virtual size_t byte_size() const = 0;
};

class ParamDescWriteAPI : public TensorInfoWriteAPI {
 public:
  virtual void SetName(const std::string& name) = 0;
  virtual void SetLoD(const std::vector<std::vector<uint64_t>>& lod) = 0;
  // The size is in bytes, not elements: six FP32 values are passed as 24.
  virtual void SetData(const void* data, size_t byte_size) = 0;
};

class ParamDescAPI : public ParamDescReadAPI, public ParamDescWriteAPI {};

class CombinedParamsDescReadAPI {
 public:
  virtual const ParamDescReadAPI* GetParamDesc(size_t idx) const = 0;
  virtual size_t GetParamsSize() const = 0;
  virtual ~CombinedParamsDescReadAPI() = default;
};

class CombinedParamsDescWriteAPI {
 public:
  // Hands back a writer to be filled in afterwards, so an entry is added before its name, shape
  // and data are set.
  virtual ParamDescWriteAPI* AddParamDesc() = 0;
  virtual ~CombinedParamsDescWriteAPI() = default;
};

class CombinedParamsDescAPI : public CombinedParamsDescReadAPI, public CombinedParamsDescWriteAPI {};

}  // namespace varsok::lite
