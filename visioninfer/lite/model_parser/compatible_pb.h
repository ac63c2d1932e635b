#pragma once
// Copies a program between the format-neutral description and each encoding's
// accessors, both ways. Blocks, operators and variables keep their positions;
// parameter names come out in ascending order. Reading skips the bookkeeping
// attributes of training ("op_callstack", "op_namescope", "op_role",
// "workspace_size_MB", "op_role_var") and turns a BLOCK attribute into an INT.

#include "visioninfer/lite/model_parser/general/program_desc.h"

namespace varsok::lite::naive_buffer {
class ProgramDesc;
class BlockDesc;
class OpDesc;
class VarDesc;
}  // namespace varsok::lite::naive_buffer
namespace varsok::lite::pb {
class ProgramDesc;
class BlockDesc;
class OpDesc;
class VarDesc;
}  // namespace varsok::lite::pb
namespace varsok::lite::fbs {
class ProgramDesc;
class BlockDesc;
class OpDesc;
class VarDesc;
}  // namespace varsok::lite::fbs

namespace varsok::lite {

#define VISIONINFER_TRANSFORMS(ns)                                                            \
  void TransformProgramDescAnyToCpp(const ns::ProgramDesc& any, general::ProgramDesc* cpp);   \
  void TransformProgramDescCppToAny(const general::ProgramDesc& cpp, ns::ProgramDesc* any);   \
  void TransformBlockDescAnyToCpp(const ns::BlockDesc& any, general::BlockDesc* cpp);         \
  void TransformBlockDescCppToAny(const general::BlockDesc& cpp, ns::BlockDesc* any);         \
  void TransformOpDescAnyToCpp(const ns::OpDesc& any, general::OpDesc* cpp);                  \
  void TransformOpDescCppToAny(const general::OpDesc& cpp, ns::OpDesc* any);                  \
  void TransformVarDescAnyToCpp(const ns::VarDesc& any, general::VarDesc* cpp);               \
  void TransformVarDescCppToAny(const general::VarDesc& cpp, ns::VarDesc* any);
VISIONINFER_TRANSFORMS(naive_buffer)
VISIONINFER_TRANSFORMS(pb)
VISIONINFER_TRANSFORMS(fbs)
#undef VISIONINFER_TRANSFORMS

}  // namespace varsok::lite
