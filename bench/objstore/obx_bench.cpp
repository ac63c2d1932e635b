// A 64 MiB object from the loopback service: the parallel download next to a
// single ranged download and a bare libcurl transfer of the same object.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>

#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/stream.h"
#include "objstore/tests/obx_server_fixture.h"

namespace {

using namespace tarvo::obx::cppsdk;

// Fetches one 64 MiB object into a temporary file in three ways and reports bytes per second for
// each. The benchmarks share a single Setup, which owns the server, the client and the file
// descriptor and uploads the object when first used. Each pass targets the same descriptor from
// offset 0, so no pass needs a new file.
constexpr int64_t kSize = int64_t(64) << 20;

struct Setup {
  Setup() {
    sdk_set_log_level(LOG_ERROR);
    client = std::make_unique<Client>(obx_test::kAccessKey, obx_test::kSecretKey, server.options());
    std::string data(size_t(kSize), '\0');
    // The fixed seed gives the same object contents on every run.
    std::mt19937 gen(1);
    for (auto& c : data) c = char(gen());
    if (client->put_object("bench", "big", data) != 0) abort();
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/obx-bench-XXXXXX";
    fd = mkstemp(pattern);
    // The name goes at once, but the file stays usable through fd until that is closed.
    unlink(pattern);
  }
  ~Setup() { close(fd); }
  // Declared before client, so the server is ready when the constructor asks for its options and
  // is destroyed after the client.
  obx_test::ObxServer server;
  std::unique_ptr<Client> client;
  int fd;
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_ParallelDownload(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    if (s.client->parallel_download("bench", "big", s.fd, 0, kSize) != 0) state.SkipWithError("failed");
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_DownloadFile(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    if (s.client->download_file("bench", "big", s.fd, 0, kSize) != 0) state.SkipWithError("failed");
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

size_t write_at(char* data, size_t size, size_t count, void* user) {
  auto* stream = static_cast<FileOutputStream*>(user);
  // libcurl takes a count other than size * count as an error and ends the transfer, so a short
  // write makes curl_easy_perform fail.
  return size_t(stream->write(data, int64_t(size * count)));
}

void BM_BareLibcurl(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    std::string url = s.client->generate_url("bench", "big", 600);
    FileOutputStream out(s.fd, 0);
    // A new handle per pass has no open connection to reuse, so connecting is part of the measured
    // time.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_at);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("failed");
    curl_easy_cleanup(curl);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(BM_ParallelDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
