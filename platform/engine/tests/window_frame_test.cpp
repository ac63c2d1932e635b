// The window size the host sends: taken when it is a map of two sides in
// range, refused otherwise.
#include "platform/engine/window_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/channels/standard_codec.h"
#include "platform/channels/testing/allocation_limit.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// Encodes through the real codec, so each case reaches windowSizeFrom as bytes and its decoding is
// tested along with its checks.
std::optional<engine::WindowSize> sizeOf(const EncodableValue& value) {
  const auto bytes = channels::StandardMessageCodec().encode(value);
  return engine::windowSizeFrom(bytes.data(), bytes.size());
}

TEST(WindowFrameTest, TakesTwoSidesInRange) {
  struct Case {
    const char* name;
    EncodableValue message;
    // None marks a message that must be refused; otherwise width first, then height.
    std::optional<std::pair<int, int>> size;
  };
  // The rows sit on both edges of the range: 16384 and 1 pass, 16385 and 0 do not. A side of 681.5
  // shows the rounding to 682, and the integer row mixes a 32-bit with a 64-bit value.
  const std::vector<Case> cases = {
      {"reals", EncodableMap{{"width", 1360.0}, {"height", 806.0}}, std::pair{1360, 806}},
      {"integers", EncodableMap{{"width", 200}, {"height", int64_t{144}}}, std::pair{200, 144}},
      {"half points round", EncodableMap{{"width", 1224.0}, {"height", 681.5}},
       std::pair{1224, 682}},
      {"largest", EncodableMap{{"width", 16384.0}, {"height", 1.0}}, std::pair{16384, 1}},
      {"zero", EncodableMap{{"width", 0.0}, {"height", 100.0}}, std::nullopt},
      {"negative", EncodableMap{{"width", 100.0}, {"height", -1.0}}, std::nullopt},
      {"too large", EncodableMap{{"width", 16385.0}, {"height", 100.0}}, std::nullopt},
      {"not finite", EncodableMap{{"width", std::nan("")}, {"height", 100.0}}, std::nullopt},
      {"text", EncodableMap{{"width", "wide"}, {"height", 100.0}}, std::nullopt},
      {"one side", EncodableMap{{"width", 100.0}}, std::nullopt},
      {"not a map", EncodableValue(5), std::nullopt},
      {"null", EncodableValue(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = sizeOf(c.message);
    // An ASSERT leaves the test at once, so below this line both optionals are either set or empty
    // and c.size can be dereferenced.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->width, c.size->first);
      EXPECT_EQ(size->height, c.size->second);
    }
  }
}

// Bytes whose decode runs out of memory give no size, as bytes that do not decode do.
TEST(WindowFrameTest, ADecodeThatRunsOutOfMemoryGivesNoSize) {
  // The title alone takes 1 MiB, sixteen times the 64 KiB set as the limit below, while the two
  // sides are valid.
  const auto bytes = channels::StandardMessageCodec().encode(
      EncodableMap{{"width", 100.0}, {"height", 100.0}, {"title", std::string(1 << 20, 't')}});
  std::optional<engine::WindowSize> size;
  {
    // The limit lasts just for this block, so the checks after it allocate freely again.
    channels::testing::ScopedAllocationLimit limit(64 << 10);
    EXPECT_NO_THROW(size = engine::windowSizeFrom(bytes.data(), bytes.size()));
    // Shows that an allocation really was refused, so the missing size has the cause this test is
    // about.
    EXPECT_GE(limit.refused(), 1u);
  }
  EXPECT_FALSE(size);
  // The same bytes give a size once the limit is gone: the message itself was never at fault.
  EXPECT_TRUE(engine::windowSizeFrom(bytes.data(), bytes.size()));
}

TEST(WindowFrameTest, TakesWhetherTheWindowIsTransparent) {
  const struct {
    const char* name;
    EncodableValue transparent;  // null: not in the message
    std::optional<bool> taken;
  } cases[] = {
      {"transparent", EncodableValue(true), true},
      {"opaque", EncodableValue(false), false},
      {"not said", EncodableValue(), std::nullopt},
      {"no truth value", EncodableValue(1), std::nullopt},
  };
  for (const auto& c : cases) {
    EncodableMap message{{"width", 344.0}, {"height", 416.0}};
    // A null case leaves the key out altogether instead of sending a null under it.
    if (!c.transparent.isNull()) message.append(EncodableValue("transparent"), c.transparent);
    const auto size = sizeOf(message);
    ASSERT_TRUE(size) << c.name;
    // The integer 1 is not taken for true: the flag stays unset, yet the size is still accepted.
    EXPECT_EQ(size->transparent, c.taken) << c.name;
    EXPECT_EQ(size->width, 344) << c.name;
  }
}

TEST(WindowFrameTest, RefusesEveryPrefixOfAMessage) {
  const auto bytes =
      channels::StandardMessageCodec().encode(EncodableMap{{"width", 1360.0}, {"height", 806.0}});
  // Stops one byte short of the whole message, which the last line then expects to be accepted.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(engine::windowSizeFrom(bytes.data(), n)) << n;
  EXPECT_TRUE(engine::windowSizeFrom(bytes.data(), bytes.size()));
}

}  // namespace
