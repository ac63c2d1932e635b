// Loading a 50 MB single-file model (naive buffer, meta version 0, and the
// FlatBuffers stream, meta version 2) from a file and from memory, against a
// plain fread of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/compatible_pb.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"
#include "visioninfer/lite/model_parser/naive_buffer/param_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"

namespace {

using namespace varsok::lite;

constexpr int kWeights = 25;
constexpr int64_t kFloatsPerWeight = 512 * 1024;  // 2 MiB each, 50 MiB in all

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Models {
  std::string dir;
  std::string meta0;
  std::string meta2;

  Models() {
    dir = (std::filesystem::temp_directory_path() /
           ("visioninfer_bench_" + std::to_string(::getpid())))
              .string();
    std::filesystem::create_directories(dir);
    general::ProgramDesc program;
    auto* block = program.AddBlock<general::BlockDesc>();
    Scope scope;
    for (int i = 0; i < kWeights; ++i) {
      auto* var = block->AddVar<general::VarDesc>();
      var->SetName("w" + std::to_string(i));
      var->SetType(VarDataType::LOD_TENSOR);
      var->SetPersistable(true);
      auto* t = scope.Var(var->Name())->GetMutable<TensorLite>();
      t->Resize(std::vector<int64_t>{kFloatsPerWeight});
      float* data = t->mutable_data<float>();
      for (int64_t j = 0; j < kFloatsPerWeight; ++j) data[j] = static_cast<float>(j % 97);
    }
    SaveModelNaive(dir + "/m2", scope, program);
    meta2 = dir + "/m2.nb";

    // Meta version 0: header, naive program table, naive combined parameters.
    naive_buffer::BinaryTable table;
    naive_buffer::proto::ProgramDesc record(&table);
    naive_buffer::ProgramDesc desc(&record);
    TransformProgramDescCppToAny(program, &desc);
    record.Save();
    SaveCombinedParamsNaive(dir + "/params0", scope, program);
    meta0 = dir + "/m0.nb";
    std::ofstream out(meta0, std::ios::binary);
    const uint16_t meta = 0;
    const uint64_t size = table.size();
    out.write(reinterpret_cast<const char*>(&meta), 2);
    out.write(std::string(16, '\0').data(), 16);
    out.write(reinterpret_cast<const char*>(&size), 8);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(size));
    out << Slurp(dir + "/params0");
  }
  ~Models() { std::filesystem::remove_all(dir); }
};

const Models& GetModels() {
  static const Models models;
  return models;
}

const std::string& PathOf(int meta) { return meta == 0 ? GetModels().meta0 : GetModels().meta2; }

void BM_LoadModelFromFile(benchmark::State& state) {
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Scope scope;
    general::ProgramDesc program;
    LoadModelNaiveFromFile(path, &scope, &program);
    benchmark::DoNotOptimize(scope.FindVar("w0"));
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadModelFromFile)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LoadModelFromMemory(benchmark::State& state) {
  const std::string bytes = Slurp(PathOf(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    Scope scope;
    general::ProgramDesc program;
    LoadModelNaiveFromMemory(bytes, &scope, &program);
    benchmark::DoNotOptimize(scope.FindVar("w0"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadModelFromMemory)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: reading the file's bytes into one buffer.
void BM_FreadModel(benchmark::State& state) {
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  const size_t size = std::filesystem::file_size(path);
  std::vector<char> buffer(size);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, size, file));
    std::fclose(file);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_FreadModel)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
