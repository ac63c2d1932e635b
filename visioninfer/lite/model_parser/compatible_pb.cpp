/*
 * Converts programs, blocks, operators and variables between the neutral general:: classes and the
 * wrappers of three encodings, with one set of templates for them all. A program converter walks
 * its blocks, a block converter walks its operators and then its variables, and each level fills
 * the record just added to the target list. Encoding tells the templates which wrapper classes
 * belong together, and the macro near the end turns them into plain overloads for naive_buffer, pb
 * and fbs. The two directions differ on purpose in attributes and variable details, so a change to
 * one seldom carries over unchanged to the other.
 */
#include "visioninfer/lite/model_parser/compatible_pb.h"

#include <set>
#include <string>

#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/model_parser/flatbuffers/framework_generated.h"
#include "visioninfer/lite/model_parser/flatbuffers/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/op_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/var_desc.h"
#include "visioninfer/lite/model_parser/pb/op_desc.h"
#include "visioninfer/lite/model_parser/pb/program_desc.h"
#include "visioninfer/lite/model_parser/pb/var_desc.h"

namespace varsok::lite {
namespace {

// The wrappers of one encoding, and whether its variables carry data type and shape.
template <typename Program>
struct Encoding;
// The primary template has no definition, so converting a program class without a specialization
// stops at compile time. A new encoding needs its own specialization here and a line in the macro
// list below.
template <>
struct Encoding<naive_buffer::ProgramDesc> {
  using Block = naive_buffer::BlockDesc;
  using Op = naive_buffer::OpDesc;
  using Var = naive_buffer::VarDesc;
  // With false, VarAnyToCpp compiles without the calls to GetDataType and GetShape, and the
  // neutral variable gets only its name, type and persistable flag.
  static constexpr bool kVarDetails = false;
};
template <>
struct Encoding<pb::ProgramDesc> {
  using Block = pb::BlockDesc;
  using Op = pb::OpDesc;
  using Var = pb::VarDesc;
  static constexpr bool kVarDetails = true;
};
template <>
struct Encoding<fbs::ProgramDesc> {
  using Block = fbs::BlockDesc;
  using Op = fbs::OpDesc;
  using Var = fbs::VarDesc;
  static constexpr bool kVarDetails = true;
};

// Passes a record pointer through after checking it, so that a wrapper can be built around the
// result in one expression. A null record fails here, before any wrapper sees it.
template <typename T>
T* Present(T* record) {
  Check(record != nullptr);
  return record;
}

// Matches the whole name: "feed" is kept without data type and shape, while a variable called
// "feed_0" is treated like any other.
bool KeepsNoDetails(const std::string& name) { return name == "feed" || name == "fetch"; }

// The target must already have its type, because the choice below is made on `to` and not on
// `from`. Both callers therefore call SetType first.
template <typename From, typename To>
void CopyVarDetails(const From& from, To* to) {
  const VarDataType kind = to->GetType();
  // Only a dense tensor gets a data type. A SELECTED_ROWS variable or a LOD_TENSOR_ARRAY goes on
  // to receive its shape alone, and every other kind leaves with neither.
  if (kind == VarDataType::LOD_TENSOR) to->SetDataType(from.GetDataType());
  if (kind == VarDataType::LOD_TENSOR || kind == VarDataType::SELECTED_ROWS ||
      kind == VarDataType::LOD_TENSOR_ARRAY) {
    to->SetShape(from.GetShape());
  }
}

template <typename From, typename To, bool kDetails>
void VarAnyToCpp(const From& any, To* cpp) {
  cpp->SetName(any.Name());
  cpp->SetType(any.GetType());
  cpp->SetPersistable(any.Persistable());
  // A compile-time branch: for an encoding whose kVarDetails is false the detail getters are not
  // even instantiated for its wrapper.
  if constexpr (kDetails) {
    if (!KeepsNoDetails(cpp->Name())) CopyVarDetails(any, cpp);
  }
}

// Unlike the reading direction this has no kVarDetails switch, so the data type and shape setters
// are called on naive_buffer variables too.
template <typename To>
void VarCppToAny(const general::VarDesc& cpp, To* any) {
  any->SetName(cpp.Name());
  any->SetType(cpp.GetType());
  any->SetPersistable(cpp.Persistable());
  if (!KeepsNoDetails(cpp.Name())) CopyVarDetails(cpp, any);
}

// Copies attributes by their type tag: each case reads with the C++ type that belongs to the tag,
// and the overload of SetAttr chosen by that type stores it. A new attribute type needs a case
// here and one in AttrsCppToAny.
template <typename From>
void AttrsAnyToCpp(const From& any, general::OpDesc* cpp) {
  static const std::set<std::string> kSkipped = {"op_callstack", "op_namescope", "op_role",
                                                 "workspace_size_MB", "op_role_var"};
  for (const auto& name : any.AttrNames()) {
    // Skipping comes before the type is looked at, so a bookkeeping attribute may have a type the
    // switch does not handle without failing the conversion.
    if (kSkipped.count(name)) continue;
    switch (any.GetAttrType(name)) {
      case OpAttrType::INT:
        cpp->SetAttr(name, any.template GetAttr<int32_t>(name));
        break;
      case OpAttrType::FLOAT:
        cpp->SetAttr(name, any.template GetAttr<float>(name));
        break;
      case OpAttrType::STRING:
        cpp->SetAttr(name, any.template GetAttr<std::string>(name));
        break;
      case OpAttrType::INTS:
        cpp->SetAttr(name, any.template GetAttr<std::vector<int32_t>>(name));
        break;
      case OpAttrType::FLOATS:
        cpp->SetAttr(name, any.template GetAttr<std::vector<float>>(name));
        break;
      case OpAttrType::STRINGS:
        cpp->SetAttr(name, any.template GetAttr<std::vector<std::string>>(name));
        break;
      case OpAttrType::BOOLEAN:
        cpp->SetAttr(name, any.template GetAttr<bool>(name));
        break;
      case OpAttrType::BLOCK:
        // Block indices are read as 16-bit values and widened: index 3 becomes the 32-bit integer
        // 3. From then on it is an ordinary INT, and AttrsCppToAny writes it back as one.
        cpp->SetAttr(name, static_cast<int32_t>(any.template GetAttr<int16_t>(name)));
        break;
      case OpAttrType::LONG:
        cpp->SetAttr(name, any.template GetAttr<int64_t>(name));
        break;
      case OpAttrType::LONGS:
        cpp->SetAttr(name, any.template GetAttr<std::vector<int64_t>>(name));
        break;
      default:
        // A type without a case fails the conversion instead of losing the attribute silently.
        CheckFailed();
    }
  }
}

// The writing counterpart of AttrsAnyToCpp. It filters no names, so an attribute that was put into
// the neutral operator under a bookkeeping name is written out.
template <typename To>
void AttrsCppToAny(const general::OpDesc& cpp, To* any) {
  for (const auto& name : cpp.AttrNames()) {
    switch (cpp.GetAttrType(name)) {
      case OpAttrType::INT:
        any->SetAttr(name, cpp.GetAttr<int32_t>(name));
        break;
      case OpAttrType::FLOAT:
        any->SetAttr(name, cpp.GetAttr<float>(name));
        break;
      case OpAttrType::STRING:
        any->SetAttr(name, cpp.GetAttr<std::string>(name));
        break;
      case OpAttrType::INTS:
        any->SetAttr(name, cpp.GetAttr<std::vector<int32_t>>(name));
        break;
      case OpAttrType::FLOATS:
        any->SetAttr(name, cpp.GetAttr<std::vector<float>>(name));
        break;
      case OpAttrType::STRINGS:
        any->SetAttr(name, cpp.GetAttr<std::vector<std::string>>(name));
        break;
      case OpAttrType::BOOLEAN:
        any->SetAttr(name, cpp.GetAttr<bool>(name));
        break;
      case OpAttrType::LONG:
        any->SetAttr(name, cpp.GetAttr<int64_t>(name));
        break;
      case OpAttrType::LONGS:
        any->SetAttr(name, cpp.GetAttr<std::vector<int64_t>>(name));
        break;
      default:
        // BLOCK has no case in this direction, so a neutral operator that carries one fails here
        // along with the unknown types.
        CheckFailed();
    }
  }
}

// Serves both directions, since the neutral and the encoded operators share these accessors. It
// sets parameters but clears none: a parameter already in `to` and missing from `from` stays
// there.
template <typename From, typename To>
void OpArguments(const From& from, To* to) {
  to->SetType(from.Type());
  for (const auto& param : from.InputArgumentNames()) to->SetInput(param, from.Input(param));
  for (const auto& param : from.OutputArgumentNames()) to->SetOutput(param, from.Output(param));
}

// E cannot be deduced from a nested name such as E::Op, which is why callers spell it out as
// OpAnyToCpp<E>.
template <typename E>
void OpAnyToCpp(const typename E::Op& any, general::OpDesc* cpp) {
  OpArguments(any, cpp);
  AttrsAnyToCpp(any, cpp);
}

template <typename E>
void OpCppToAny(const general::OpDesc& cpp, typename E::Op* any) {
  OpArguments(cpp, any);
  AttrsCppToAny(cpp, any);
}

// The element getters of the wrappers hand out writable records; the source is
// only read through them.
template <typename T>
T& Mutable(const T& wrapper) {
  return const_cast<T&>(wrapper);
}

// Replaces the operators and variables of `cpp` with copies from `any`; both lists are cleared
// before they are filled, so converting twice into one block does not double them.
template <typename E>
void BlockAnyToCpp(const typename E::Block& any, general::BlockDesc* cpp) {
  cpp->SetIdx(any.Idx());
  cpp->SetParentIdx(any.ParentIdx());
  cpp->SetForwardBlockIdx(any.ForwardBlockIdx());
  auto& source = Mutable(any);
  cpp->ClearOps();
  for (size_t i = 0; i < any.OpsSize(); ++i) {
    // The wrapper lives for one round only. The neutral operator is filled before the next AddOp,
    // so no pointer into the list has to survive its growth.
    const typename E::Op op(Present(source.GetOp(static_cast<int32_t>(i))));
    OpAnyToCpp<E>(op, cpp->AddOp<general::OpDesc>());
  }
  cpp->ClearVars();
  for (size_t i = 0; i < any.VarsSize(); ++i) {
    const typename E::Var var(Present(source.GetVar(static_cast<int32_t>(i))));
    VarAnyToCpp<typename E::Var, general::VarDesc, E::kVarDetails>(
        var, cpp->AddVar<general::VarDesc>());
  }
}

// Mirrors BlockAnyToCpp, except that here the target is the side that needs wrappers.
template <typename E>
void BlockCppToAny(const general::BlockDesc& cpp, typename E::Block* any) {
  any->SetIdx(cpp.Idx());
  any->SetParentIdx(cpp.ParentIdx());
  any->SetForwardBlockIdx(cpp.ForwardBlockIdx());
  any->ClearOps();
  for (size_t i = 0; i < cpp.OpsSize(); ++i) {
    // AddOp returns the new record inside the block; filling the local wrapper around it fills
    // that record, so nothing has to be stored back afterwards.
    typename E::Op op(Present(any->AddOp()));
    OpCppToAny<E>(*cpp.GetOp<general::OpDesc>(static_cast<int32_t>(i)), &op);
  }
  any->ClearVars();
  for (size_t i = 0; i < cpp.VarsSize(); ++i) {
    typename E::Var var(Present(any->AddVar()));
    VarCppToAny(*cpp.GetVar<general::VarDesc>(static_cast<int32_t>(i)), &var);
  }
}

// Encoding<Program> is derived from the argument, so the program converters, unlike those for
// blocks and operators, need no explicit template argument.
template <typename Program>
void ProgramAnyToCpp(const Program& any, general::ProgramDesc* cpp) {
  using E = Encoding<Program>;
  // A source without a version leaves whatever version `cpp` already had.
  if (any.HasVersion()) cpp->SetVersion(any.Version());
  auto& source = Mutable(any);
  // Only the pb wrapper is asked for operator versions; for the other encodings this branch is
  // discarded at compile time, so their classes need no such accessors.
  if constexpr (std::is_same_v<Program, pb::ProgramDesc>) {
    if (any.HasOpVersionMap()) {
      const pb::OpVersionMap versions(source.GetOpVersionMap());
      cpp->SetOpVersionMap(versions.GetOpVersionMap());
    }
  }
  cpp->ClearBlocks();
  for (size_t i = 0; i < any.BlocksSize(); ++i) {
    const typename E::Block block(Present(source.GetBlock(static_cast<int32_t>(i))));
    BlockAnyToCpp<E>(block, cpp->AddBlock<general::BlockDesc>());
  }
}

// Blocks are rebuilt from empty, in the order of the neutral program, so block indices held in
// attributes keep pointing at the same positions.
template <typename Program>
void ProgramCppToAny(const general::ProgramDesc& cpp, Program* any) {
  using E = Encoding<Program>;
  if (cpp.HasVersion()) any->SetVersion(cpp.Version());
  any->ClearBlocks();
  for (size_t i = 0; i < cpp.BlocksSize(); ++i) {
    typename E::Block block(Present(any->AddBlock()));
    BlockCppToAny<E>(*cpp.GetBlock<general::BlockDesc>(static_cast<int32_t>(i)), &block);
  }
}

}  // namespace

// Expands to the eight public overloads of one encoding. They sit outside the unnamed namespace so
// that other sources can link to them, and their signatures must match the declarations that the
// macro of the same name makes in the header.
#define VISIONINFER_TRANSFORMS(ns)                                                           \
  void TransformProgramDescAnyToCpp(const ns::ProgramDesc& any, general::ProgramDesc* cpp) { \
    ProgramAnyToCpp(any, cpp);                                                               \
  }                                                                                          \
  void TransformProgramDescCppToAny(const general::ProgramDesc& cpp, ns::ProgramDesc* any) { \
    ProgramCppToAny(cpp, any);                                                               \
  }                                                                                          \
  void TransformBlockDescAnyToCpp(const ns::BlockDesc& any, general::BlockDesc* cpp) {       \
    BlockAnyToCpp<Encoding<ns::ProgramDesc>>(any, cpp);                                      \
  }                                                                                          \
  void TransformBlockDescCppToAny(const general::BlockDesc& cpp, ns::BlockDesc* any) {       \
    BlockCppToAny<Encoding<ns::ProgramDesc>>(cpp, any);                                      \
  }                                                                                          \
  void TransformOpDescAnyToCpp(const ns::OpDesc& any, general::OpDesc* cpp) {                \
    OpAnyToCpp<Encoding<ns::ProgramDesc>>(any, cpp);                                         \
  }                                                                                          \
  void TransformOpDescCppToAny(const general::OpDesc& cpp, ns::OpDesc* any) {                \
    OpCppToAny<Encoding<ns::ProgramDesc>>(cpp, any);                                         \
  }                                                                                          \
  void TransformVarDescAnyToCpp(const ns::VarDesc& any, general::VarDesc* cpp) {             \
    VarAnyToCpp<ns::VarDesc, general::VarDesc, Encoding<ns::ProgramDesc>::kVarDetails>(any,  \
                                                                                     cpp);   \
  }                                                                                          \
  void TransformVarDescCppToAny(const general::VarDesc& cpp, ns::VarDesc* any) {             \
    VarCppToAny(cpp, any);                                                                   \
  }
VISIONINFER_TRANSFORMS(naive_buffer)
VISIONINFER_TRANSFORMS(pb)
VISIONINFER_TRANSFORMS(fbs)
#undef VISIONINFER_TRANSFORMS

}  // namespace varsok::lite
