// The mirror's video path at 1920 by 1080: a generated capture, the H.264
// encoder, mirror frames and the video socket to a loopback box, timed from
// the captured picture to the completed socket write (p50 and p99).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "casting/mirror/h264_encoder.h"
#include "casting/mirror/mirror_frame.h"
#include "casting/mirror/sound_encoder.h"
#include "casting/mirror/tests/stub_recorder.h"
#include "casting/mirror/tolm_video_socket.h"

namespace {

using casting::MVPixelBuffer;

// A moving test picture: colour bars with a sweeping band.
void paint(MVPixelBuffer& frame, int index) {
  for (int y = 0; y < frame.height; ++y) {
    // Rows are found by stride, which may be larger than width * 4.
    uint8_t* row = frame.bgra.data() + static_cast<size_t>(y) * frame.stride;
    for (int x = 0; x < frame.width; ++x) {
      // Eight bars, each 240 pixels wide at 1920. For x = 500, 4000 / 1920 gives bar 2, whose only
      // set bit is the second one, so the pixel is pure green (bytes are in B, G, R, A order).
      const int bar = x * 8 / frame.width;
      // The band's centre moves down 8 rows per picture and wraps at the height: at 1080 it is
      // back at row 0 after 135 pictures. Rows less than 20 away are white, so consecutive
      // pictures always differ.
      const bool band = std::abs(y - (index * 8) % frame.height) < 20;
      row[x * 4] = band ? 255 : static_cast<uint8_t>(bar & 1 ? 255 : 0);
      row[x * 4 + 1] = band ? 255 : static_cast<uint8_t>(bar & 2 ? 255 : 0);
      row[x * 4 + 2] = band ? 255 : static_cast<uint8_t>(bar & 4 ? 255 : 0);
      row[x * 4 + 3] = 255;
    }
  }
}

// The receiving end: it accepts the connection, then reads and drops whatever arrives.
struct Box : net::TcpSocketDelegate {
  // Port 0 lets the system choose a free port; the benchmark asks for it through localPort().
  explicit Box(dispatch::Queue& q) : server(this, q) { server.acceptOn("127.0.0.1", 0); }
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> s) override {
    // The accepted socket has to be kept here, or it would be closed when this callback returns.
    peer = std::move(s);
    peer->setDelegate(this);
    peer->readData(net::TcpSocket::kNoTimeout, 0);
  }
  void socketDidRead(net::TcpSocket& s, net::Bytes, long) override {
    // Each read asks for the next one. Without this the box would stop draining and the sender's
    // writes would in time stall.
    s.readData(net::TcpSocket::kNoTimeout, 0);
  }
  net::TcpSocket server;
  std::unique_ptr<net::TcpSocket> peer;
};

// Joins encoder and socket: each encoder callback wraps its data in a mirror frame and sends it
// on.
struct Sender : casting::H264EncoderDelegate {
  explicit Sender(casting::MVTolmVideoSocket& v) : video(v) {}
  void gotSpsPps(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                 casting::MVSize size) override {
    auto frame = casting::MirrorFrame::codecDataFrame(sps, pps, static_cast<float>(size.width),
                                                      static_cast<float>(size.height),
                                                      casting::MirrorFrame::now());
    if (frame) video.sendData(*frame, static_cast<int64_t>(frame->size()));
  }
  void gotEncodedData(const std::vector<uint8_t>& data, bool) override {
    auto frame = casting::MirrorFrame::videoFrame(data, casting::MirrorFrame::now());
    // Counts video frames only; the SPS/PPS frame above is left out of kbytes_per_frame.
    bytes += frame.size();
    video.sendData(frame, static_cast<int64_t>(frame.size()));
  }
  casting::MVTolmVideoSocket& video;
  uint64_t bytes = 0;
};

void BM_MirrorCaptureEncodeWrite1080p(benchmark::State& state) {
  dispatch::Queue queue("main");
  dispatch::ScopedMainQueue main(queue);
  Box box(queue);
  casting::MVTolmVideoSocket video;
  video.connectToServerWithIp("127.0.0.1", box.server.localPort());
  // Both ends must be ready, since the client may see its connection before the box has accepted
  // it.
  queue.runUntil([&] { return video.isConnect() && box.peer; });
  casting::H264Encoder encoder;
  Sender sender(video);
  encoder.delegate = &sender;
  MVPixelBuffer frame = MVPixelBuffer::filled(1920, 1080, 0, 0, 0);
  std::vector<double> latencies;
  int index = 0;
  for (auto _ : state) {
    // Painting a full picture on the CPU is not part of the mirror's path, so it is kept out of
    // the benchmark time and, by its place before start, out of the latencies.
    state.PauseTiming();
    paint(frame, index++);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    encoder.encodeFrameImageBuffer(frame);
    // The socket's work runs on this queue, so the wait must drive it, until no bytes are left to
    // write.
    queue.runUntil([&] { return video.cacheByteNumber() == 0; });
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    // With 150 sorted samples the median is index 75 and p99 is 150 * 99 / 100 = 148, the second
    // largest.
    state.counters["p99_ms"] =
        latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    // The 30 fps budget per frame.
    state.counters["budget_ms"] = 1000.0 / 30;
  }
  state.counters["kbytes_per_frame"] =
      static_cast<double>(sender.bytes) / 1024.0 / std::max<int64_t>(1, state.iterations());
}
// A fixed count gives the percentiles the same number of samples in each run.
BENCHMARK(BM_MirrorCaptureEncodeWrite1080p)->Iterations(150)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One AAC-ELD frame (480 samples per channel, 10.9 ms of sound) per iteration.
void BM_AacEldEncodePerFrame(benchmark::State& state) {
  casting::testing::StubRecorder recorder;
  casting::NXScreenRecorderSound sound(recorder);
  sound.initAudioEncoder();
  sound.setSystemVolume(1.0);
  std::vector<uint8_t> frame(casting::NXScreenRecorderSound::kFrameBytes);
  for (size_t i = 0; i < frame.size() / 2; ++i) {
    // A 1 kHz tone at 44.1 kHz. Samples are interleaved, so i / 2 gives left and right of a frame
    // the same value; the peak of 12000 stays well within int16_t.
    const auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * (i / 2) / 44100.0));
    std::memcpy(frame.data() + 2 * i, &s, 2);
  }
  for (auto _ : state) sound.audioEncoder(frame);
  state.counters["budget_ms"] = 480.0 / 44.1;
}
BENCHMARK(BM_AacEldEncodePerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
