/*
 * Lays out programs and parameters as nested records: a constructor fixes the fields once, and
 * saving or loading then walks them in that order through the table it was given. Field names
 * serve lookups in memory and are not written, so a reader has only the order and the types to go
 * by. Nested records and list elements are stored in place, which makes a program's bytes one walk
 * from its blocks down to their variables and operators.
 */
#pragma once
// The records of a naive-buffer program. Each constructor creates its fields in
// wire order; changing the order changes the format.

#include "visioninfer/lite/model_parser/base/desc_apis.h"
#include "visioninfer/lite/model_parser/naive_buffer/naive_buffer.h"

namespace varsok::lite::naive_buffer::proto {

using VarDataTypeBuilder = EnumBuilder<VarDataType>;
using AttrTypeBuilder = EnumBuilder<OpAttrType>;
using StringListBuilder = ListBuilder<StringBuilder>;

struct TensorDesc : StructBuilder {
  explicit TensorDesc(BinaryTable* table) : StructBuilder(table) {
    New<VarDataTypeBuilder>("data_type");
    New<ListBuilder<Int64Builder>>("dims");
  }
};

struct LoDTensorDesc : StructBuilder {
  explicit LoDTensorDesc(BinaryTable* table) : StructBuilder(table) {
    New<TensorDesc>("tensor");
    NewInt32("lod_level");
  }
};

struct LoDTensorArrayDesc : StructBuilder {
  explicit LoDTensorArrayDesc(BinaryTable* table) : StructBuilder(table) {
    New<TensorDesc>("tensor");
    NewInt32("lod_level");
  }
};

// The sub-records of all kinds are written whatever "type" holds. An unset one takes 64 bytes: 4
// for the type, 12 + 16 + 16 for the tensors and 8 for each of the two empty list counts.
struct VarType : StructBuilder {
  explicit VarType(BinaryTable* table) : StructBuilder(table) {
    New<VarDataTypeBuilder>("type");
    New<TensorDesc>("selected_rows");
    New<LoDTensorDesc>("lod_tensor");
    New<LoDTensorArrayDesc>("tensor_array");
    New<ListBuilder<LoDTensorDesc>>("reader");
    New<ListBuilder<VarDataTypeBuilder>>("tuple");
  }
};

struct VarDesc : StructBuilder {
  explicit VarDesc(BinaryTable* table) : StructBuilder(table) {
    NewStr("name");
    New<VarType>("type");
    NewBool("persistable");
  }
};

struct OpDesc : StructBuilder {
  struct Var : StructBuilder {
    explicit Var(BinaryTable* table) : StructBuilder(table) {
      NewStr("parameter");
      New<StringListBuilder>("arguments");
    }
  };

  // Every attribute carries all fields; only the one of its type means anything.
  struct Attr : StructBuilder {
    // With empty strings and lists an attribute takes 89 bytes, whatever its type.
    explicit Attr(BinaryTable* table) : StructBuilder(table) {
      NewStr("name");
      New<AttrTypeBuilder>("type");
      NewInt32("i");
      NewFloat32("f");
      NewStr("s");
      New<ListBuilder<Int32Builder>>("ints");
      New<ListBuilder<Float32Builder>>("floats");
      New<StringListBuilder>("strings");
      NewBool("b");
      New<ListBuilder<BoolBuilder>>("bools");
      NewInt32("block_idx");
      NewInt64("l");
      New<ListBuilder<Int32Builder>>("blocks_idx");
      New<ListBuilder<Int64Builder>>("longs");
    }
  };

  explicit OpDesc(BinaryTable* table) : StructBuilder(table) {
    NewStr("type");
    New<ListBuilder<Var>>("inputs");
    New<ListBuilder<Var>>("outputs");
    New<ListBuilder<Attr>>("attrs");
    NewBool("is_target");
  }
};

struct BlockDesc : StructBuilder {
  explicit BlockDesc(BinaryTable* table) : StructBuilder(table) {
    NewInt32("idx");
    NewInt32("parent_idx");
    New<ListBuilder<VarDesc>>("vars");
    New<ListBuilder<OpDesc>>("ops");
    // Starts at -1, which cannot be mistaken for block 0; it is saved as four 0xFF bytes.
    NewInt32("forward_block_idx", -1);
  }
};

struct ProgramDesc : StructBuilder {
  explicit ProgramDesc(BinaryTable* table) : StructBuilder(table) {
    New<ListBuilder<BlockDesc>>("blocks");
    NewInt64("version");
  }
};

// One parameter: a variable's tensor with its LoD, shape, element type and data.
struct ParamDesc : StructBuilder {
  // The fixed part is 52 bytes. A "w" of 2x2 floats without LoD adds 1 for the name, 16 for two
  // dims and 16 of data: 85.
  explicit ParamDesc(BinaryTable* table) : StructBuilder(table) {
    NewStr("name");
    NewUInt32("model_version");
    NewUInt64("lod_level");
    // Each level has its own count, so {{0, 1, 2}} takes 8 + 8 + 3 * 8 = 40 bytes.
    New<ListBuilder<ListBuilder<UInt64Builder>>>("lod");
    NewUInt32("tensor_version");
    New<TensorDesc>("tensor_desc");
    New<PrimaryListBuilder<char>>("data");
  }
};

// The combined parameters: a count, then the records back to back.
using CombinedParamsDesc = ListBuilder<ParamDesc>;

}  // namespace varsok::lite::naive_buffer::proto
