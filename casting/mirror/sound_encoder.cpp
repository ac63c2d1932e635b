/*
 * Scales captured 16-bit stereo PCM by the system volume, cuts it into fixed frames and hands each
 * encoded AAC-ELD frame to the recorder's delegate. audioEncoder applies the gain and stages the
 * bytes; encodeStaged takes out whole frames and leaves the rest for the next chunk. The volume
 * comes from the output device through updateSystemVolume_mv, called directly or by the property
 * listeners. Volume and staging buffer are static, so all objects share them.
 */
#include "casting/mirror/sound_encoder.h"

#include <fdk-aac/aacenc_lib.h>

#include <cmath>
#include <cstring>

#include "casting/mirror/output_switcher.h"
#include "casting/session/miv_log.h"

namespace casting {

struct NXScreenRecorderSound::Encoder {
  HANDLE_AACENCODER handle = nullptr;
  std::vector<uint8_t> frame = std::vector<uint8_t>(kFrameBytes);
  std::vector<uint8_t> out = std::vector<uint8_t>(kOutputCapacity);
  ~Encoder() {
    if (handle) aacEncClose(&handle);
  }
  // Opens fdk-aac with the mirror's fixed settings.
  bool open(AACENC_InfoStruct* info) {
    if (aacEncOpen(&handle, 0, 0) != AACENC_OK) return false;
    const std::pair<AACENC_PARAM, UINT> params[] = {
        {AACENC_AOT, AOT_ER_AAC_ELD},  {AACENC_BITRATE, 192000}, {AACENC_SAMPLERATE, 44100},
        {AACENC_CHANNELMODE, MODE_2},  {AACENC_AFTERBURNER, 1},  {AACENC_CHANNELORDER, 1},
        {AACENC_TRANSMUX, TT_MP4_RAW}, {AACENC_SBR_MODE, 0},     {AACENC_GRANULE_LENGTH, 480}};
    for (auto [param, value] : params)
      if (aacEncoder_SetParam(handle, param, value) != AACENC_OK) return false;
    // A call without buffers makes fdk-aac apply the parameters; aacEncInfo can report the frame
    // length and configuration only after it.
    if (aacEncEncode(handle, nullptr, nullptr, nullptr, nullptr) != AACENC_OK) return false;
    return aacEncInfo(handle, info) == AACENC_OK;
  }
};

NXScreenRecorderSound::NXScreenRecorderSound(NXScreenRecorder& recorder) : recorder_(recorder) {}
// A backend still being listened to must be alive here, since removal calls into it.
NXScreenRecorderSound::~NXScreenRecorderSound() { systemVolumeRemoveListener_mv(); }

int NXScreenRecorderSound::initAudioEncoder() {
  auto encoder = std::make_unique<Encoder>();
  AACENC_InfoStruct info{};
  // A granule of 480 samples times 2 channels times 2 bytes is 1920, which kFrameBytes has to
  // match. On failure an earlier encoder is dropped too, and encodeStaged then discards its
  // frames.
  if (!encoder->open(&info) || info.frameLength * 2 * 2 != kFrameBytes) {
    MIV_ERROR("AAC-ELD encoder cannot be opened");
    encoder_.reset();
    return -1;
  }
  encoder_ = std::move(encoder);
  return 0;
}

// Opens a temporary encoder with the same settings, so the result fits the stream without
// initAudioEncoder having run; empty on failure.
std::vector<uint8_t> NXScreenRecorderSound::audioSpecificConfig() {
  Encoder encoder;
  AACENC_InfoStruct info{};
  if (!encoder.open(&info)) return {};
  return std::vector<uint8_t>(info.confBuf, info.confBuf + info.confSize);
}

// A negative volume means none is known and leaves the sound as it is, unless suspended, which
// turns it into silence. At 0.5 the factor is 32767, and a sample of 1000 becomes 32767000 >> 16 =
// 499. Up to a volume of 1.0 the product fits 32 bits.
void NXScreenRecorderSound::applyGain(std::vector<uint8_t>& pcm, double volume, bool suspended) {
  if (volume < 0 && !suspended) return;
  // The volume is narrowed to a float and scaled in double arithmetic.
  const int32_t g =
      suspended ? 0
                : static_cast<int32_t>(static_cast<double>(static_cast<float>(volume)) * 65535.0);
  const size_t frames = pcm.size() / 4;
  for (size_t i = 0; i < frames * 2; ++i) {
    int16_t s;
    std::memcpy(&s, pcm.data() + 2 * i, 2);
    const int16_t scaled = static_cast<int16_t>((static_cast<int32_t>(s) * g) >> 16);
    std::memcpy(pcm.data() + 2 * i, &scaled, 2);
  }
}

void NXScreenRecorderSound::audioEncoder(std::vector<uint8_t> pcm) {
  applyGain(pcm, systemVolume_, recorder_.suspended);
  if (pcm.empty() || pcm.size() > kStagingCapacity - 1) return;
  // A chunk that does not fit behind what is staged goes in as room is made.
  size_t at = 0;
  while (at < pcm.size()) {
    const size_t n = std::min(pcm.size() - at, kStagingCapacity - stagingFill_);
    std::memcpy(staging_ + stagingFill_, pcm.data() + at, n);
    stagingFill_ += n;
    at += n;
    encodeStaged();
  }
}

void NXScreenRecorderSound::encodeStaged() {
  const size_t frames = stagingFill_ / kFrameBytes;
  for (size_t i = 0; i < frames; ++i) {
    Encoder* e = encoder_.get();
    if (e) std::memcpy(e->frame.data(), staging_, kFrameBytes);
    // Taken out before encoding, so a frame that fails is not tried again, and without an encoder
    // the staging still drains. With 4096 bytes staged, two frames of 1920 leave 256.
    std::memmove(staging_, staging_ + kFrameBytes, stagingFill_ - kFrameBytes);
    stagingFill_ -= kFrameBytes;
    if (!e) continue;
    void* inBuf = e->frame.data();
    void* outBuf = e->out.data();
    INT inId = IN_AUDIO_DATA, inSize = kFrameBytes, inEl = 2;
    INT outId = OUT_BITSTREAM_DATA, outSize = kOutputCapacity, outEl = 1;
    AACENC_BufDesc in{1, &inBuf, &inId, &inSize, &inEl};
    AACENC_BufDesc out{1, &outBuf, &outId, &outSize, &outEl};
    // Counts samples over both channels, two bytes each, not sample pairs.
    AACENC_InArgs inArgs{static_cast<INT>(kFrameBytes / 2), 0};
    AACENC_OutArgs outArgs{};
    const AACENC_ERROR r = aacEncEncode(e->handle, &in, &out, &inArgs, &outArgs);
    ++framesEncoded_;
    if (r == AACENC_ENCODE_EOF) return;
    if (r != AACENC_OK) continue;
    // The encoder may accept a frame and return no bytes yet; the delegate is not called then.
    if (outArgs.numOutBytes > 0 && recorder_.delegate)
      recorder_.delegate->gotAudioAACEncodedData(
          std::vector<uint8_t>(e->out.begin(), e->out.begin() + outArgs.numOutBytes));
  }
}

// Atomic because a listener may store it while audioEncoder reads it. It starts negative, so the
// sound passes unscaled until a volume has been read.
std::atomic<double> NXScreenRecorderSound::systemVolume_{-1.0};
uint8_t NXScreenRecorderSound::staging_[kStagingCapacity];
// The staging has no lock: calls to audioEncoder must not overlap, even on different objects.
size_t NXScreenRecorderSound::stagingFill_ = 0;

// Stores a value only once both volume and mute have been read; a failed read or no device keeps
// the previous one. Mute counts as volume 0.
void NXScreenRecorderSound::updateSystemVolume_mv(OutputDeviceBackend* backend) {
  if (!backend) return;
  const uint32_t device = backend->defaultOutputDevice();
  if (device == 0) return;
  const int id = static_cast<int>(device);
  float volume = 0;
  if (const int32_t status = backend->volumeScalar(device, volume))
    return MIV_ERROR(formatText("AudioObjectGetPropertyData OSStatus %d", status));
  MIV_INFO(formatText("VolumeScalar mObjectID :%d theValue :%f", id, volume));
  uint32_t muted = 0;
  if (const int32_t status = backend->mute(device, muted))
    return MIV_ERROR(formatText("AudioObjectGetPropertyData OSStatus %d", status));
  MIV_INFO(formatText("Mute mObjectID :%d theValue :%d", id, static_cast<int>(muted)));
  systemVolume_ = muted ? 0.0 : static_cast<double>(volume);
}

// Does not read the current volume itself. The callback keeps the plain backend pointer, so the
// backend must outlive the listeners.
void NXScreenRecorderSound::systemVolumeAddListener_mv(OutputDeviceBackend* backend) {
  if (!backend) return;
  const uint32_t device = backend->defaultOutputDevice();
  if (device == 0) return;
  // Set before anything is added, so that removal also runs after a partial failure.
  listening_ = backend;
  for (auto& [property, id] : listeners_) {
    // The listener reaches only the process's volume, so one left on a
    // former output outlives this object harmlessly.
    const int32_t status = backend->addPropertyListener(
        device, property, [backend] { updateSystemVolume_mv(backend); }, id);
    if (status != 0) {
      id = 0;
      // The mute listener is not tried when the volume's failed.
      MIV_ERROR(formatText("AudioObjectAddPropertyListener OSStatus %d", status));
      break;
    }
  }
}

void NXScreenRecorderSound::systemVolumeRemoveListener_mv() {
  if (!listening_) return;
  const uint32_t device = listening_->defaultOutputDevice();
  // Both, also one whose adding failed or was not tried: its id names none.
  for (auto& [property, id] : listeners_) {
    if (const int32_t status = listening_->removePropertyListener(device, property, id))
      MIV_ERROR(formatText("AudioObjectRemovePropertyListener OSStatus %d", status));
    id = 0;
  }
  // Makes a second removal, such as the destructor's, do nothing.
  listening_ = nullptr;
}

}  // namespace casting
