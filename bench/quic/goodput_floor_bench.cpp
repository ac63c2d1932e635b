// Bulk goodput on loopback against its physical limit, side by side in one run: the floor, the
// QUIC transfer, and TCP with TLS 1.3 over the same AEAD.
//
// The floor is what any transport that protects each datagram as QUIC does must spend: datagrams
// of the QUIC packet size, sealed once by the sender and opened once by the receiver with
// ChaCha20-Poly1305 and a 12-byte tag through the transport's own crypters, written and read
// through the transport's own packet writer (segmentation offload, at most 32 datagrams to a
// call) and packet reader (receive coalescing, 16 reads to a call) on sockets made as the
// transport makes its own. Nothing else: the one piece of protocol is a credit the receiver
// returns every 32 datagrams, which keeps the sender within the receive buffer so that loopback
// drops nothing.
//
// Each end runs as QUIC's do: the sender on a thread that lives for the whole run (like the test
// server), the receiver on the benchmark's thread (like the test client). Every receiver reads
// each piece of the answer and drops it, as one that hands it on would; every sender sends from
// an answer it already holds. Each QUIC, TLS and floor transfer is taken in turn, so all meet the
// same load; goodput counts the answer's bytes only.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/quic/quic_bench_support.h"
#include "bench/quic/tls_reference.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_packet_creator.h"
#include "quic/crypto/chacha20_poly1305_decrypter.h"
#include "quic/crypto/chacha20_poly1305_encrypter.h"
#include "quic/event/epoll_server.h"
#include "quic/event/quic_batch_packet_writer.h"
#include "quic/event/quic_epoll_clock.h"
#include "quic/event/quic_packet_reader.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_sessions.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace {

using net::QuicSocketAddress;

constexpr size_t kAnswerBytes = 10 * 1024 * 1024;
// QUIC's packet size; each floor datagram is a sequence number (the associated data and the
// nonce's packet number), the sealed payload and its tag.
constexpr size_t kDatagram = net::kDefaultMaxPacketSize;
constexpr size_t kHeader = sizeof(uint64_t);
constexpr size_t kTag = net::ChaCha20Poly1305Encrypter::kAuthTagSize;
constexpr size_t kPayload = kDatagram - kHeader - kTag;
constexpr size_t kSendBatch = net::QuicBatchPacketWriter::kMaxBatch;
// Datagrams the floor's sender may have out beyond the last credit: far below what the receive
// buffer holds, far above what keeps the receiver busy.
constexpr uint64_t kCreditEvery = 32;
constexpr uint64_t kWindow = 512;
// The floor with what this protocol adds to every datagram whatever the implementation: a
// sealed acknowledgement every tenth datagram (decimated acks), opened by the sender, which
// serves as the credit; the sender's copy of each datagram's data into the frame's own buffer,
// sealed from there; the receiver's copy of each opened payload into a reassembly buffer.
constexpr uint64_t kAckEvery = 10;
constexpr size_t kAckPayload = 2 * sizeof(uint64_t);
constexpr size_t kAckDatagram = kHeader + kAckPayload + kTag;
constexpr size_t kReassemblyBytes = 1 << 20;
constexpr int kStallMs = 2000;

int64_t CpuMicros(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, kStallMs) == 1;
}

void SendTo(int fd, const QuicSocketAddress& to, const void* data, size_t length) {
  const sockaddr_storage addr = to.generic_address();
  sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr),
         sizeof(sockaddr_in));
}

// Each direction has its nonce prefix, as a connection's two directions do.
enum Direction { kToReceiver = 'p', kToSender = 'q' };

void Key(net::QuicEncrypter* e, net::QuicDecrypter* d, Direction direction) {
  const std::string key(net::ChaCha20Poly1305Encrypter::kKeySize, 'k');
  const std::string prefix(net::ChaCha20Poly1305Encrypter::kNoncePrefixSize,
                           static_cast<char>(direction));
  if (e != nullptr && !(e->SetKey(key) && e->SetNoncePrefix(prefix))) std::abort();
  if (d != nullptr && !(d->SetKey(key) && d->SetNoncePrefix(prefix))) std::abort();
}

// What a request asks of the floor: the bare floor, or the floor with the protocol's
// per-datagram obligations.
enum FloorKind : char { kBareFloor = 'F', kFloorWithObligations = 'P' };

// The floor's sender: answers each request (its kind and the answer's length) with that many
// bytes of the pattern in sealed datagrams.
class FloorSender {
 public:
  static FloorSender& Get() {
    static FloorSender* sender = new FloorSender();
    return *sender;
  }
  const QuicSocketAddress& address() const { return address_; }
  // CPU time of the sender's thread so far, in microseconds.
  int64_t ThreadCpuMicros() const { return CpuMicros(clock_); }

 private:
  FloorSender() {
    fd_ = net::test::BindLoopbackUdp(&address_);
    if (fd_ < 0) std::abort();
    writer_ = std::make_unique<net::QuicBatchPacketWriter>(fd_);
    Key(&encrypter_, nullptr, kToReceiver);
    Key(nullptr, &ack_decrypter_, kToSender);
    pattern_ = net::test::AnsweringStream::AnswerFor("size:" + std::to_string(kAnswerBytes));
    std::thread thread([this] { Run(); });
    pthread_getcpuclockid(thread.native_handle(), &clock_);
    thread.detach();
  }

  void Run() {
    for (;;) {
      char request[16];
      sockaddr_storage from{};
      socklen_t from_len = sizeof(from);
      WaitFor(fd_, POLLIN);
      const ssize_t n =
          recvfrom(fd_, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
      if (n != static_cast<ssize_t>(sizeof(uint64_t) + 1)) continue;  // a late credit
      uint64_t bytes;
      std::memcpy(&bytes, request + 1, sizeof(bytes));
      Answer(QuicSocketAddress(from), std::min<uint64_t>(bytes, pattern_.size()),
             request[0] == kFloorWithObligations);
    }
  }

  // Adds the credits that arrived, plain counts or sealed acknowledgements; the latest count
  // wins.
  void TakeCredits(uint64_t* credited) {
    char datagram[64];
    ssize_t n;
    while ((n = recv(fd_, datagram, sizeof(datagram), MSG_DONTWAIT)) > 0) {
      uint64_t count;
      if (n == static_cast<ssize_t>(sizeof(count))) {
        std::memcpy(&count, datagram, sizeof(count));
      } else if (n == static_cast<ssize_t>(kAckDatagram)) {
        uint64_t number;
        std::memcpy(&number, datagram, kHeader);
        char plain[kAckDatagram];
        size_t plain_length = 0;
        if (!ack_decrypter_.DecryptPacket(net::QUIC_VERSION_39, number,
                                          base::StringPiece(datagram, kHeader),
                                          base::StringPiece(datagram + kHeader, kAckPayload + kTag),
                                          plain, &plain_length, sizeof(plain))) {
          continue;
        }
        std::memcpy(&count, plain, sizeof(count));
      } else {
        continue;
      }
      *credited = std::max(*credited, count);
    }
  }

  // Hands what the writer gathered to the kernel, waiting while the socket is full; false when
  // the send failed or stayed blocked.
  bool Flush() {
    for (;;) {
      const net::WriteResult result = writer_->Flush();
      if (result.status == net::WRITE_STATUS_OK) return true;
      if (result.status != net::WRITE_STATUS_BLOCKED || !WaitFor(fd_, POLLOUT)) return false;
      writer_->SetWritable();
    }
  }

  void Answer(const QuicSocketAddress& peer, uint64_t bytes, bool obligations) {
    const uint64_t datagrams = (bytes + kPayload - 1) / kPayload;
    uint64_t sent = 0;
    uint64_t credited = 0;
    while (sent < datagrams) {
      TakeCredits(&credited);
      while (sent - credited >= kWindow) {
        if (!WaitFor(fd_, POLLIN)) return;  // the receiver went away
        TakeCredits(&credited);
      }
      const uint64_t batch =
          std::min<uint64_t>({kSendBatch, datagrams - sent, kWindow - (sent - credited)});
      for (uint64_t number = sent; number < sent + batch; ++number) {
        const size_t offset = static_cast<size_t>(number * kPayload);
        const size_t plain = std::min<size_t>(kPayload, static_cast<size_t>(bytes) - offset);
        // Sealed where the writer sends it from, as the transport's packets are.
        char* datagram = writer_->GetNextWriteLocation(address_.host(), peer);
        if (datagram == nullptr) {
          if (!Flush()) return;
          datagram = writer_->GetNextWriteLocation(address_.host(), peer);
          if (datagram == nullptr) return;
        }
        std::memcpy(datagram, &number, kHeader);
        const char* source = pattern_.data() + offset;
        if (obligations) {
          std::memcpy(frame_data_, source, plain);
          source = frame_data_;
        }
        size_t sealed = 0;
        encrypter_.EncryptPacket(net::QUIC_VERSION_39, number, base::StringPiece(datagram, kHeader),
                                 base::StringPiece(source, plain), datagram + kHeader, &sealed,
                                 kDatagram - kHeader);
        writer_->WritePacket(datagram, kHeader + sealed, address_.host(), peer, nullptr);
      }
      if (!Flush()) return;
      sent += batch;
    }
  }

  int fd_ = -1;
  QuicSocketAddress address_;
  std::unique_ptr<net::QuicBatchPacketWriter> writer_;
  net::ChaCha20Poly1305Encrypter encrypter_;
  net::ChaCha20Poly1305Decrypter ack_decrypter_;
  std::string pattern_;
  char frame_data_[kDatagram];
  clockid_t clock_ = CLOCK_THREAD_CPUTIME_ID;
};

// The floor's receiver, on the caller's thread.
class FloorReceiver : public net::ProcessPacketInterface {
 public:
  FloorReceiver() : clock_(&eps_) {
    fd_ = net::test::BindLoopbackUdp(&address_);
    Key(nullptr, &decrypter_, kToReceiver);
    Key(&ack_encrypter_, nullptr, kToSender);
    reassembly_.reset(new char[kReassemblyBytes]);
  }
  ~FloorReceiver() override { close(fd_); }

  // The answer's length once all of it was opened, 0 when it stalled or a datagram failed to
  // open. With `check` every opened payload is compared with the pattern.
  size_t Fetch(size_t bytes, FloorKind kind = kBareFloor, const std::string* check = nullptr) {
    sender_ = FloorSender::Get().address();
    obligations_ = kind == kFloorWithObligations;
    check_ = check;
    datagrams_ = (bytes + kPayload - 1) / kPayload;
    opened_ = 0;
    received_ = 0;
    failed_ = false;
    char request[1 + sizeof(uint64_t)] = {kind};
    const uint64_t length = bytes;
    std::memcpy(request + 1, &length, sizeof(length));
    SendTo(fd_, sender_, request, sizeof(request));
    while (opened_ < datagrams_ && !failed_) {
      if (!WaitFor(fd_, POLLIN)) return 0;
      while (reader_.ReadAndDispatchPackets(fd_, address_.port(), clock_, this, nullptr)) {
      }
    }
    return failed_ ? 0 : received_;
  }

  void ProcessPacket(const QuicSocketAddress&, const QuicSocketAddress&,
                     const net::QuicReceivedPacket& packet) override {
    const char* datagram = packet.data();
    const size_t size = packet.length();
    if (size <= kHeader + kTag || failed_) return;
    uint64_t number;
    std::memcpy(&number, datagram, kHeader);
    size_t plain = 0;
    if (!decrypter_.DecryptPacket(net::QUIC_VERSION_39, number,
                                  base::StringPiece(datagram, kHeader),
                                  base::StringPiece(datagram + kHeader, size - kHeader), plaintext_,
                                  &plain, sizeof(plaintext_)) ||
        (check_ != nullptr &&
         (number * kPayload + plain > check_->size() ||
          std::memcmp(plaintext_, check_->data() + number * kPayload, plain) != 0))) {
      failed_ = true;
      return;
    }
    received_ += plain;
    ++opened_;
    if (!obligations_) {
      if (opened_ % kCreditEvery == 0) SendTo(fd_, sender_, &opened_, sizeof(opened_));
      return;
    }
    std::memcpy(reassembly_.get() + (number * kPayload) % (kReassemblyBytes - kDatagram),
                plaintext_, plain);
    if (opened_ % kAckEvery == 0 || opened_ == datagrams_) SendAck();
  }

 private:
  void SendAck() {
    char datagram[kAckDatagram];
    const uint64_t number = ++acks_sent_;
    std::memcpy(datagram, &number, kHeader);
    char payload[kAckPayload] = {};
    std::memcpy(payload, &opened_, sizeof(opened_));
    size_t sealed = 0;
    ack_encrypter_.EncryptPacket(net::QUIC_VERSION_39, number, base::StringPiece(datagram, kHeader),
                                 base::StringPiece(payload, sizeof(payload)), datagram + kHeader,
                                 &sealed, sizeof(datagram) - kHeader);
    SendTo(fd_, sender_, datagram, sizeof(datagram));
  }

  // The reader stamps each read with the time, as it does for the transport.
  net::EpollServer eps_;
  net::QuicEpollClock clock_;
  net::QuicPacketReader reader_;
  int fd_ = -1;
  QuicSocketAddress address_;
  QuicSocketAddress sender_;
  net::ChaCha20Poly1305Decrypter decrypter_;
  net::ChaCha20Poly1305Encrypter ack_encrypter_;
  uint64_t acks_sent_ = 0;
  std::unique_ptr<char[]> reassembly_;
  char plaintext_[kDatagram];
  // The fetch under way.
  bool obligations_ = false;
  const std::string* check_ = nullptr;
  uint64_t datagrams_ = 0;
  uint64_t opened_ = 0;
  size_t received_ = 0;
  bool failed_ = false;
};

// The client's receive windows: the client library's own (6 MiB a stream, 15 MiB the session),
// with or without BBR's offload allowance (off by default).
enum QuicCase { kLibraryWindows = 0, kLibraryWindowsAndOffload = 1 };

// Each repetition's goodputs per case, for the summary the run ends with.
struct Goodputs {
  std::vector<double> floor, obligations, quic, tls;
};
Goodputs& Results(QuicCase c) {
  static Goodputs results[2];
  return results[c];
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Seconds(const std::function<bool()>& transfer, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = transfer() && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: the QuicCase. Counters: each transfer's goodput and its two ends' CPU per answer, then
// the ratios (by name, so QUIC against the floor comes last).
void BM_GoodputAgainstFloor(benchmark::State& state) {
  bench::QuietQuicLogs();
  const auto quic_case = static_cast<QuicCase>(state.range(0));
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = quic_case == kLibraryWindowsAndOffload;
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto quic = bench::NewQuicTestClient(&config, true);
  bench::TlsReferenceClient tls(bench::TlsSuite::kChaCha20);
  FloorReceiver floor;
  if (!quic->Connect() || !tls.connected()) {
    state.SkipWithError("connect failed");
    return;
  }
  if (tls.cipher() != "TLS_CHACHA20_POLY1305_SHA256") {
    state.SkipWithError("ChaCha20-Poly1305 not negotiated");
    return;
  }
  const std::string request = "size:" + std::to_string(kAnswerBytes);
  // Once untimed, with the floor's bytes and QUIC's and TLS's answers checked whole.
  const std::string pattern = net::test::AnsweringStream::AnswerFor(request);
  if (floor.Fetch(kAnswerBytes, kBareFloor, &pattern) != kAnswerBytes ||
      floor.Fetch(kAnswerBytes, kFloorWithObligations, &pattern) != kAnswerBytes ||
      quic->Request(request, 60000, kAnswerBytes) != pattern || tls.Request(request) != pattern) {
    state.SkipWithError("an answer arrived wrong");
    return;
  }
  // The transfers that take turns, each with its time and its two threads' CPU.
  struct Transfer {
    const char* name;
    int64_t (*sender_cpu)();
    std::function<bool()> run;
    double seconds = 0;
    int64_t receiver_us = 0;
    int64_t sender_us = 0;
  };
  Transfer transfers[] = {
      {"floor", [] { return FloorSender::Get().ThreadCpuMicros(); },
       [&] { return floor.Fetch(kAnswerBytes) == kAnswerBytes; }},
      {"floor_obligations", [] { return FloorSender::Get().ThreadCpuMicros(); },
       [&] { return floor.Fetch(kAnswerBytes, kFloorWithObligations) == kAnswerBytes; }},
      {"quic", [] { return bench::QuicTestServer().ThreadCpuMicros(); },
       [&] { return quic->Fetch(request, 60000) == kAnswerBytes; }},
      {"tls", [] { return bench::TlsReferenceServer::Get().ThreadCpuMicros(); },
       [&] { return tls.Fetch(request) == kAnswerBytes; }},
  };
  constexpr size_t kTransfers = sizeof(transfers) / sizeof(transfers[0]);
  bool ok = true;
  size_t turn = 0;
  for (auto _ : state) {
    // The order turns each time, so that none always runs after the same neighbour.
    for (size_t k = 0; k < kTransfers; ++k) {
      Transfer& t = transfers[(turn + k) % kTransfers];
      const int64_t receiver = CpuMicros(CLOCK_THREAD_CPUTIME_ID);
      const int64_t sender = t.sender_cpu();
      t.seconds += Seconds(t.run, &ok);
      t.receiver_us += CpuMicros(CLOCK_THREAD_CPUTIME_ID) - receiver;
      t.sender_us += t.sender_cpu() - sender;
    }
    ++turn;
  }
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = false;
  if (!ok) {
    state.SkipWithError("a transfer failed");
    return;
  }
  const double answers = static_cast<double>(state.iterations());
  const double megabytes = answers * static_cast<double>(kAnswerBytes) / 1e6;
  for (const Transfer& t : transfers) {
    const std::string name = t.name;
    state.counters[name + "_MBps"] = megabytes / t.seconds;
    state.counters[name + "_recv_cpu_ms"] = static_cast<double>(t.receiver_us) / 1000 / answers;
    state.counters[name + "_send_cpu_ms"] = static_cast<double>(t.sender_us) / 1000 / answers;
  }
  const double floor_s = transfers[0].seconds;
  const double obligations_s = transfers[1].seconds;
  const double quic_s = transfers[2].seconds;
  const double tls_s = transfers[3].seconds;
  state.counters["ratio_obligations_vs_floor"] = floor_s / obligations_s;
  state.counters["ratio_tls_vs_floor"] = floor_s / tls_s;
  state.counters["ratio_quic_vs_tls"] = tls_s / quic_s;
  state.counters["ratio_quic_vs_floor"] = floor_s / quic_s;
  Goodputs& results = Results(quic_case);
  results.floor.push_back(megabytes / floor_s);
  results.obligations.push_back(megabytes / obligations_s);
  results.quic.push_back(megabytes / quic_s);
  results.tls.push_back(megabytes / tls_s);
}
BENCHMARK(BM_GoodputAgainstFloor)
    ->Arg(kLibraryWindows)
    ->Arg(kLibraryWindowsAndOffload)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3);

// Each transfer alone, for profiles of one of them.
void BM_FloorAlone(benchmark::State& state) {
  FloorReceiver floor;
  for (auto _ : state) {
    if (floor.Fetch(kAnswerBytes) != kAnswerBytes) state.SkipWithError("floor stalled");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAnswerBytes));
}
BENCHMARK(BM_FloorAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QuicAlone(benchmark::State& state) {
  bench::QuietQuicLogs();
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = state.range(0) == kLibraryWindowsAndOffload;
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto quic = bench::NewQuicTestClient(&config, true);
  if (!quic->Connect()) {
    state.SkipWithError("connect failed");
    return;
  }
  const std::string request = "size:" + std::to_string(kAnswerBytes);
  for (auto _ : state) {
    if (quic->Fetch(request, 60000) != kAnswerBytes) state.SkipWithError("short answer");
  }
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = false;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAnswerBytes));
}
BENCHMARK(BM_QuicAlone)
    ->Arg(kLibraryWindows)
    ->Arg(kLibraryWindowsAndOffload)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

// The table, then per case the medians over the repetitions, QUIC against its floor last.
int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(argc, argv)) return 1;
  const char* names[] = {"library windows", "library windows and offload allowance"};
  for (QuicCase c : {kLibraryWindows, kLibraryWindowsAndOffload}) {
    const Goodputs& r = Results(c);
    if (r.quic.empty()) continue;
    const double floor = Median(r.floor);
    const double obligations = Median(r.obligations);
    const double quic = Median(r.quic);
    const double tls = Median(r.tls);
    std::printf(
        "QUIC bulk goodput, %s, medians of %zu: floor %.0f MB/s, floor with the protocol's "
        "per-packet obligations %.0f MB/s, TLS %.0f MB/s, QUIC %.0f MB/s; obligations/floor %.2f, "
        "TLS/floor %.2f, QUIC/TLS %.2f, QUIC/floor %.2f\n",
        names[c], r.quic.size(), floor, obligations, tls, quic, obligations / floor, tls / floor,
        quic / tls, quic / floor);
  }
  return 0;
}
