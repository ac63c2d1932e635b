// PIN guesses against a copy of a container file, as someone who took the
// file would make them: the whole work of one guess, with no retry counter in
// the way.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"

namespace {

// The bytes of a fresh container, as a copied file.
std::vector<unsigned char> copiedContainer() {
  char dir[] = "/tmp/qzca-pin-bench-XXXXXX";
  if (!mkdtemp(dir)) return {};
  XQ_Sof_InitSDK(dir);
  std::vector<unsigned char> bytes;
  char path[qzca::kStorePathCapacity];
  if (qzca::XQ_Skf_CreateContainer("bench", "pin-1234") == 0 &&
      qzca::Internal_GetConfusionContainerName("bench", path) == 0) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(dir);
  return bytes;
}

void BM_PinGuess(benchmark::State& state) {
  const std::vector<unsigned char> file = copiedContainer();
  qzca::Container c;
  if (c.parse(file.data(), file.size()) != 0) {
    state.SkipWithError("no container");
    return;
  }
  unsigned char salt[16];
  char pin[] = "00000000";
  for (auto _ : state) {
    const int r = qzca::Internal_UnwrapSalt(c, pin, salt);
    if (r != static_cast<int>(QZCA_PIN_WRONG)) state.SkipWithError("the guess was not checked");
    benchmark::DoNotOptimize(r);
    pin[7] = static_cast<char>('0' + (pin[7] - '0' + 1) % 10);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PinGuess);

}  // namespace
