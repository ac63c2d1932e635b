// Naive-buffer programs come from model files: any bytes must load or fail
// cleanly, and whatever loads must be walkable through the accessors.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "visioninfer/lite/model_parser/naive_buffer/op_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/var_desc.h"

namespace nb = varsok::lite::naive_buffer;

// Walks a naive-buffer program decoded from arbitrary bytes, reading its blocks, variables and
// operations through the wrapper types. The bytes fill the table, the record decodes from the
// table, and the wrapper reads the record; table and record are therefore declared first and
// outlive it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    nb::BinaryTable table;
    table.LoadFromMemory(data, size);
    nb::proto::ProgramDesc record(&table);
    record.Load();
    nb::ProgramDesc program(&record);
    for (size_t b = 0; b < program.BlocksSize(); ++b) {
      nb::BlockDesc block(program.GetBlock(b));
      for (size_t v = 0; v < block.VarsSize(); ++v) {
        nb::VarDesc var(block.GetVar(v));
        try {
          (void)var.GetType();
        } catch (const std::exception&) {
        }
      }
      for (size_t o = 0; o < block.OpsSize(); ++o) {
        nb::OpDesc op(block.GetOp(o));
        for (const auto& param : op.InputArgumentNames()) (void)op.Input(param);
        // A std::exception from the type query or the int16_t read costs that attribute alone; one
        // from the string-list read ends the walk.
        for (const auto& name : op.AttrNames()) {
          try {
            (void)op.GetAttrType(name);
            (void)op.GetAttr<int16_t>(name);
          } catch (const std::exception&) {
          }
          (void)op.GetAttr<std::vector<std::string>>(name);
        }
      }
    }
  } catch (const std::exception&) {
  }
  return 0;
}
