/*
 * Checks how the audible state follows the sound fed to it, using cycles of 512 stereo frames with
 * the client's update before the mixed one. The mixed update's result tells whether the state
 * changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/relay/kav_audible_state.h"
#include "audio/relay/kav_types.h"

namespace {

// Samples are interleaved in pairs, hence size / 2 frames. A constant level, even one that differs
// between channels, is not audible; a change of 0.0002 between frames is, one of 0.00005 is not.
TEST(KAVAudibleState, WhatCountsAsAudible) {
  struct Case {
    std::vector<Float32> frames;
    bool audible;
  } cases[] = {
      {{}, false},
      {{0.3f, 0.3f, 0.3f, 0.3f}, false},
      {{0.3f, -0.2f, 0.3f, -0.2f}, false},
      {{0.0f, 0.0f, 0.00005f, 0.0f}, false},
      {{0.0f, 0.0f, 0.0002f, 0.0f}, true},
      {{0.0f, 0.0f, 0.0f, -0.5f}, true},
      {{NAN, NAN, NAN, NAN}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KAV_AudibleState::BufferIsAudible(UInt32(c.frames.size() / 2), c.frames.data()),
              c.audible);
}

TEST(KAVAudibleState, SilenceStaysSilentAndResetForgets) {
  KAV_AudibleState s;
  std::vector<Float32> quiet(1024, 0.0f), loud(1024);
  // Neighbouring frames differ, so each cycle counts as audible.
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = Float32(i % 3);
  for (Float64 t = 0; t < 20000; t += 512) {
    s.UpdateWithClientIO(false, 512, t, quiet.data());
    EXPECT_FALSE(s.UpdateWithMixedIO(512, t, quiet.data()));
  }
  EXPECT_EQ(s.GetState(), kKAVDeviceIsSilent);
  // A silent mix cycle restarts the 4096-frame wait for audible.
  Float64 t = 20000;
  // Eight cycles end at frame 24095, only 4095 past 20000; the ninth makes the change.
  for (int i = 0; i < 8; ++i, t += 512) {
    s.UpdateWithClientIO(false, 512, t, loud.data());
    EXPECT_FALSE(s.UpdateWithMixedIO(512, t, loud.data()));
  }
  s.UpdateWithClientIO(false, 512, t, loud.data());
  EXPECT_TRUE(s.UpdateWithMixedIO(512, t, loud.data()));
  EXPECT_EQ(s.GetState(), kKAVDeviceIsAudible);
  s.Reset();
  EXPECT_EQ(s.GetState(), kKAVDeviceIsSilent);
}

TEST(KAVAudibleState, MusicAfterSilenceTurnsSilentExceptMusic) {
  KAV_AudibleState s;
  std::vector<Float32> loud(1024);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = Float32(i % 3);
  // Music from the first frame and never a silent music cycle: the cycle that
  // ends 4096 frames or more after the start (frame 4607) turns it.
  Float64 t = 0;
  // The eighth cycle ends at frame 4095, one short of 4096.
  for (int i = 0; i < 8; ++i, t += 512) {
    s.UpdateWithClientIO(true, 512, t, loud.data());
    EXPECT_FALSE(s.UpdateWithMixedIO(512, t, loud.data())) << t;
  }
  s.UpdateWithClientIO(true, 512, t, loud.data());
  EXPECT_TRUE(s.UpdateWithMixedIO(512, t, loud.data()));
  EXPECT_EQ(s.GetState(), kKAVDeviceIsSilentExceptMusic);
}

}  // namespace
