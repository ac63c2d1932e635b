// The update client's hot paths: the digest of a large resource file next to OpenSSL's MD5,
// and the byte-message ring next to a mutex and a deque.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "upgradeclient/base/md5.h"
#include "upgradeclient/base/thread_msg_queue.h"

namespace {

constexpr size_t kFileSize = 256u << 20;

const std::string& BigFile() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() /
                     ("uc_bench_" + std::to_string(::getpid()) + ".bin"))
                        .string();
    std::ofstream out(p, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (size_t written = 0; written < kFileSize; written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    std::atexit([] { std::remove(BigFile().c_str()); });
    return p;
  }();
  return path;
}

std::string OpenSslFileMd5(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  unsigned char block[1024];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) EVP_DigestUpdate(ctx, block, got);
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, digest, &length);
  EVP_MD_CTX_free(ctx);
  std::fclose(file);
  return md5_comm::MD5::bytesToHexString(digest, length);
}

void BM_FileDigest256MiB(benchmark::State& state) {
  const std::string& path = BigFile();
  std::string digest;
  for (auto _ : state) benchmark::DoNotOptimize(digest = md5_comm::FileDigest(path));
  if (digest != OpenSslFileMd5(path)) state.SkipWithError("digest differs from OpenSSL's");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.SetLabel(digest);
}
BENCHMARK(BM_FileDigest256MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenSslMd5256MiB(benchmark::State& state) {
  const std::string& path = BigFile();
  std::string digest;
  for (auto _ : state) benchmark::DoNotOptimize(digest = OpenSslFileMd5(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.SetLabel(digest);
}
BENCHMARK(BM_OpenSslMd5256MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kMessages = 100000;
constexpr int kMessageSize = 8200;

// One writer, one reader, 8200-byte messages as the worker gets them.
void BM_ThreadMsgQueue(benchmark::State& state) {
  rodezi_tekl::comm_base::CThreadMSGQueue queue(1, 1024000);
  queue.init_thread_queue();
  std::vector<unsigned char> message(kMessageSize, 1), out(kMessageSize);
  for (auto _ : state) {
    std::thread writer([&] {
      for (int i = 0; i < kMessages; ++i) {
        while (!queue.put_thread_message(kMessageSize, message.data())) std::this_thread::yield();
      }
    });
    for (int i = 0; i < kMessages; ++i) queue.get_thread_message(kMessageSize, out.data(), 1000);
    writer.join();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ThreadMsgQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same traffic through a mutex, a condition and a bounded deque of copies.
void BM_MutexDequeQueue(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable ready, room;
  std::deque<std::vector<unsigned char>> queue;
  const size_t capacity = 1024000 / kMessageSize;
  std::vector<unsigned char> message(kMessageSize, 1), out(kMessageSize);
  for (auto _ : state) {
    std::thread writer([&] {
      for (int i = 0; i < kMessages; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [&] { return queue.size() < capacity; });
        queue.emplace_back(message);
        ready.notify_one();
      }
    });
    for (int i = 0; i < kMessages; ++i) {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return !queue.empty(); });
      std::copy(queue.front().begin(), queue.front().end(), out.begin());
      queue.pop_front();
      room.notify_one();
    }
    writer.join();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MutexDequeQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
