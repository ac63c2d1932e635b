// Bulk goodput on loopback against its physical limit, side by side in one run: the floor, the
// QUIC transfer, and TCP with TLS 1.3 over the same AEAD.
//
// The floor is what any transport that protects each datagram as QUIC does must spend: datagrams
// of the QUIC packet size, sealed once by the sender and opened once by the receiver with
// ChaCha20-Poly1305 and a 12-byte tag through the transport's own crypters, sent with
// segmentation offload at most 32 to a call (as the transport's writer batches them) and read
// with receive coalescing 16 reads to a call (as its reader does), on sockets made as the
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
#include <netinet/udp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/quic/tls_reference.h"
#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_packet_creator.h"
#include "quic/crypto/chacha20_poly1305_decrypter.h"
#include "quic/crypto/chacha20_poly1305_encrypter.h"
#include "quic/event/quic_socket_utils.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_sessions.h"
#include "quic/test_tools/test_udp_endpoints.h"

#ifndef UDP_SEGMENT
#define UDP_SEGMENT 103
#endif

namespace {

using net::QuicSocketAddress;
using net::test::TestUdpClient;
using net::test::TestUdpServer;

constexpr size_t kAnswerBytes = 10 * 1024 * 1024;
// QUIC's packet size; each floor datagram is a sequence number (the associated data and the
// nonce's packet number), the sealed payload and its tag.
constexpr size_t kDatagram = net::kDefaultMaxPacketSize;
constexpr size_t kHeader = sizeof(uint64_t);
constexpr size_t kTag = net::ChaCha20Poly1305Encrypter::kAuthTagSize;
constexpr size_t kPayload = kDatagram - kHeader - kTag;
constexpr size_t kSendBatch = 32;
constexpr size_t kReadBatch = 16;
constexpr size_t kReadSize = 65536;
// Datagrams the floor's sender may have out beyond the last credit: far below what the receive
// buffer holds, far above what keeps the receiver busy.
constexpr uint64_t kCreditEvery = 32;
// The floor with what this protocol adds to every datagram whatever the implementation: a
// sealed acknowledgement every tenth datagram (decimated acks), opened by the sender, which
// serves as the credit; the sender's copy of each datagram's data into the frame's own buffer,
// sealed from there; the receiver's copy of each opened payload into a reassembly buffer.
constexpr uint64_t kAckEvery = 10;
constexpr size_t kAckPayload = 2 * sizeof(uint64_t);
constexpr size_t kAckDatagram = kHeader + kAckPayload + kTag;
constexpr size_t kReassemblyBytes = 1 << 20;
constexpr uint64_t kWindow = 512;
constexpr int kStallMs = 2000;

void Quiet() {
  static bool done = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)done;
}

// A non-blocking UDP socket on 127.0.0.1 made as the transport makes its own, with receive
// coalescing; -1 on failure.
int BindLoopback(QuicSocketAddress* bound) {
  const QuicSocketAddress any_port(net::QuicIpAddress::Loopback4(), 0);
  bool overflow_supported = false;
  const int fd = net::QuicSocketUtils::CreateUDPSocket(any_port, &overflow_supported);
  if (fd < 0) return -1;
  net::QuicSocketUtils::SetReceiveCoalescing(fd);
  sockaddr_storage addr = any_port.generic_address();
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(sockaddr_in)) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *bound = QuicSocketAddress(addr);
  return fd;
}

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

// What a request asks of the floor: the bare floor, or the floor with the protocol's per-datagram
// obligations.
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
  int64_t ThreadCpuMicros() const;

 private:
  FloorSender() {
    fd_ = BindLoopback(&address_);
    if (fd_ < 0) std::abort();
    Key(&encrypter_, nullptr, kToReceiver);
    Key(nullptr, &ack_decrypter_, kToSender);
    pattern_ = net::test::AnsweringStream::AnswerFor("size:" + std::to_string(kAnswerBytes));
    buffer_.reset(new char[kSendBatch * kDatagram]);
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

  void Answer(const QuicSocketAddress& peer, uint64_t bytes, bool obligations) {
    const uint64_t datagrams = (bytes + kPayload - 1) / kPayload;
    const sockaddr_storage raw_peer = peer.generic_address();
    uint64_t sent = 0;
    uint64_t credited = 0;
    while (sent < datagrams) {
      TakeCredits(&credited);
      while (sent - credited >= kWindow) {
        if (!WaitFor(fd_, POLLIN)) return;  // the receiver went away
        TakeCredits(&credited);
      }
      const size_t batch = static_cast<size_t>(
          std::min<uint64_t>({kSendBatch, datagrams - sent, kWindow - (sent - credited)}));
      size_t used = 0;
      for (size_t i = 0; i < batch; ++i) {
        const uint64_t number = sent + i;
        const size_t offset = static_cast<size_t>(number * kPayload);
        const size_t plain = std::min<size_t>(kPayload, static_cast<size_t>(bytes) - offset);
        char* datagram = buffer_.get() + used;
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
        used += kHeader + sealed;
      }
      iovec iov = {buffer_.get(), used};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))] = {};
      msghdr hdr{};
      hdr.msg_name = const_cast<sockaddr_storage*>(&raw_peer);
      hdr.msg_namelen = sizeof(sockaddr_in);
      hdr.msg_iov = &iov;
      hdr.msg_iovlen = 1;
      if (batch > 1) {
        hdr.msg_control = control;
        hdr.msg_controllen = sizeof(control);
        cmsghdr* cmsg = CMSG_FIRSTHDR(&hdr);
        cmsg->cmsg_level = SOL_UDP;
        cmsg->cmsg_type = UDP_SEGMENT;
        cmsg->cmsg_len = CMSG_LEN(sizeof(uint16_t));
        const uint16_t segment = kDatagram;
        std::memcpy(CMSG_DATA(cmsg), &segment, sizeof(segment));
      }
      while (sendmsg(fd_, &hdr, MSG_NOSIGNAL) < 0) {
        if ((errno != EAGAIN && errno != EINTR) || !WaitFor(fd_, POLLOUT)) return;
      }
      sent += batch;
    }
  }

  int fd_ = -1;
  QuicSocketAddress address_;
  net::ChaCha20Poly1305Encrypter encrypter_;
  net::ChaCha20Poly1305Decrypter ack_decrypter_;
  std::string pattern_;
  std::unique_ptr<char[]> buffer_;
  char frame_data_[kDatagram];
  clockid_t clock_ = CLOCK_THREAD_CPUTIME_ID;
};

int64_t FloorSender::ThreadCpuMicros() const { return CpuMicros(clock_); }

// The floor's receiver, on the caller's thread.
class FloorReceiver {
 public:
  FloorReceiver() {
    fd_ = BindLoopback(&address_);
    Key(nullptr, &decrypter_, kToReceiver);
    Key(&ack_encrypter_, nullptr, kToSender);
    batch_.reset(new Batch);
    reassembly_.reset(new char[kReassemblyBytes]);
  }
  ~FloorReceiver() { close(fd_); }

  // The answer's length once all of it was opened, 0 when it stalled or a datagram failed to
  // open. With `check` every opened payload is compared with the pattern.
  size_t Fetch(size_t bytes, FloorKind kind = kBareFloor, const std::string* check = nullptr) {
    const QuicSocketAddress sender = FloorSender::Get().address();
    const bool obligations = kind == kFloorWithObligations;
    char request[1 + sizeof(uint64_t)] = {kind};
    const uint64_t length = bytes;
    std::memcpy(request + 1, &length, sizeof(length));
    SendTo(fd_, sender, request, sizeof(request));
    const uint64_t datagrams = (bytes + kPayload - 1) / kPayload;
    uint64_t opened = 0;
    size_t received = 0;
    Batch& b = *batch_;
    while (opened < datagrams) {
      if (!WaitFor(fd_, POLLIN)) return 0;
      int count;
      do {
        for (size_t i = 0; i < kReadBatch; ++i) {
          b.iov[i] = {b.buffers[i], kReadSize};
          msghdr& hdr = b.messages[i].msg_hdr;
          hdr.msg_name = &b.addresses[i];
          hdr.msg_namelen = sizeof(sockaddr_storage);
          hdr.msg_iov = &b.iov[i];
          hdr.msg_iovlen = 1;
          hdr.msg_control = b.control[i];
          hdr.msg_controllen = net::QuicSocketUtils::kSpaceForCmsg;
          hdr.msg_flags = 0;
        }
        count = recvmmsg(fd_, b.messages, kReadBatch, MSG_DONTWAIT, nullptr);
        for (int i = 0; i < count; ++i) {
          const size_t total = b.messages[i].msg_len;
          size_t segment = net::QuicSocketUtils::GetSegmentSizeFromMsghdr(&b.messages[i].msg_hdr);
          if (segment == 0 || segment > total) segment = total;
          for (size_t offset = 0; offset < total; offset += segment) {
            const char* datagram = b.buffers[i] + offset;
            const size_t size = std::min(segment, total - offset);
            if (size <= kHeader + kTag) continue;
            uint64_t number;
            std::memcpy(&number, datagram, kHeader);
            size_t plain = 0;
            if (!decrypter_.DecryptPacket(net::QUIC_VERSION_39, number,
                                          base::StringPiece(datagram, kHeader),
                                          base::StringPiece(datagram + kHeader, size - kHeader),
                                          b.plaintext, &plain, sizeof(b.plaintext))) {
              return 0;
            }
            if (check != nullptr &&
                (number * kPayload + plain > check->size() ||
                 std::memcmp(b.plaintext, check->data() + number * kPayload, plain) != 0)) {
              return 0;
            }
            received += plain;
            ++opened;
            if (!obligations) {
              if (opened % kCreditEvery == 0) SendTo(fd_, sender, &opened, sizeof(opened));
              continue;
            }
            std::memcpy(reassembly_.get() + (number * kPayload) % (kReassemblyBytes - kDatagram),
                        b.plaintext, plain);
            if (opened % kAckEvery == 0 || opened == datagrams) SendAck(sender, opened);
          }
        }
      } while (count == static_cast<int>(kReadBatch));
    }
    return received;
  }

 private:
  void SendAck(const QuicSocketAddress& sender, uint64_t opened) {
    char datagram[kAckDatagram];
    const uint64_t number = ++acks_sent_;
    std::memcpy(datagram, &number, kHeader);
    char payload[kAckPayload] = {};
    std::memcpy(payload, &opened, sizeof(opened));
    size_t sealed = 0;
    ack_encrypter_.EncryptPacket(net::QUIC_VERSION_39, number, base::StringPiece(datagram, kHeader),
                                 base::StringPiece(payload, sizeof(payload)), datagram + kHeader,
                                 &sealed, sizeof(datagram) - kHeader);
    SendTo(fd_, sender, datagram, sizeof(datagram));
  }

  struct Batch {
    char buffers[kReadBatch][kReadSize];
    alignas(cmsghdr) char control[kReadBatch][net::QuicSocketUtils::kSpaceForCmsg];
    iovec iov[kReadBatch];
    sockaddr_storage addresses[kReadBatch];
    mmsghdr messages[kReadBatch];
    char plaintext[kDatagram];
  };

  int fd_ = -1;
  QuicSocketAddress address_;
  net::ChaCha20Poly1305Decrypter decrypter_;
  net::ChaCha20Poly1305Encrypter ack_encrypter_;
  uint64_t acks_sent_ = 0;
  std::unique_ptr<Batch> batch_;
  std::unique_ptr<char[]> reassembly_;
};

TestUdpServer& QuicServer() {
  static TestUdpServer* server = [] {
    auto* s = new TestUdpServer();
    s->Start();
    return s;
  }();
  return *server;
}

// The client's receive windows: the client library's own (6 MiB a stream, 15 MiB the session),
// with or without BBR's offload allowance (off by default).
enum QuicCase { kLibraryWindows = 0, kLibraryWindowsAndOffload = 1 };

std::unique_ptr<TestUdpClient> QuicClient(net::QuicCryptoClientConfig* config) {
  const net::QuicServerId id("127.0.0.1", QuicServer().address().port());
  net::QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(id,
                                                                      config->LookupOrCreate(id));
  // Both users of the client library switch block streams off, and with them loss prediction.
  FLAGS_quic_reloadable_flag_enable_loss_prediction = false;
  net::QuicConfig quic_config;
  quic_config.SetInitialStreamFlowControlWindowToSend(6 * 1024 * 1024);
  quic_config.SetInitialSessionFlowControlWindowToSend(15 * 1024 * 1024);
  // Decimated acks, as the client asks for them.
  quic_config.SetConnectionOptionsToSend({net::kTBBR, net::kACKD});
  return std::make_unique<TestUdpClient>(QuicServer().address(), config, id,
                                         net::QuicVersionVector{net::QUIC_VERSION_39}, quic_config);
}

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
  Quiet();
  const auto quic_case = static_cast<QuicCase>(state.range(0));
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = quic_case == kLibraryWindowsAndOffload;
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto quic = QuicClient(&config);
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
      {"quic", [] { return QuicServer().ThreadCpuMicros(); },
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
  Quiet();
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = state.range(0) == kLibraryWindowsAndOffload;
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto quic = QuicClient(&config);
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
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
        "per-packet "
        "obligations %.0f MB/s, TLS %.0f MB/s, QUIC %.0f MB/s; obligations/floor %.2f, "
        "TLS/floor %.2f, QUIC/TLS %.2f, QUIC/floor %.2f\n",
        names[c], r.quic.size(), floor, obligations, tls, quic, obligations / floor, tls / floor,
        quic / tls, quic / floor);
  }
  return 0;
}
