// PIN guesses against a copy of a container file, as someone who took the
// file would make them: the whole work of one guess, with no retry counter in
// the way. The current form at the production cost (goal: at most 10 guesses
// a second on one core) and the older form it replaces.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"

namespace {

using qzca::Container;

// The bytes of a fresh container of the given cost, as a copied file.
std::vector<unsigned char> copiedContainer(int logN) {
  char dir[] = "/tmp/qzca-pin-bench-XXXXXX";
  if (!mkdtemp(dir)) return {};
  qzca::setPinKdfCost(logN);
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

void guesses(benchmark::State& state, const Container& c) {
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

void BM_PinGuessCurrentForm(benchmark::State& state) {
  const std::vector<unsigned char> file = copiedContainer(static_cast<int>(state.range(0)));
  Container c;
  if (c.parse(file.data(), file.size()) != 0 || !c.sealed()) {
    state.SkipWithError("no container");
    return;
  }
  guesses(state, c);
}

// The same container with its salt wrapped under one SHA-256 of the PIN.
void BM_PinGuessOlderForm(benchmark::State& state) {
  const std::vector<unsigned char> file = copiedContainer(qzca::kPinKdfMinLogN);
  Container sealed, c;
  qzca::InfoRecord info;
  if (sealed.parse(file.data(), file.size()) != 0 || qzca::readInfo(sealed, &info) != 0) {
    state.SkipWithError("no container");
    return;
  }
  const unsigned char salt[16] = {7};
  qzca::Internal_PINExtension("pin-1234", salt, info.bytes + qzca::InfoRecord::kSalt,
                              info.bytes + qzca::InfoRecord::kDigest);
  c.set(qzca::kTagContainerMark, *sealed.find(qzca::kTagContainerMark));
  qzca::writeInfo(&c, info);
  guesses(state, c);
}

BENCHMARK(BM_PinGuessCurrentForm)
    ->Arg(qzca::kPinKdfDefaultLogN)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_PinGuessOlderForm);

}  // namespace
