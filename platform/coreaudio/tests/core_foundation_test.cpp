#include "platform/coreaudio/core_foundation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CoreFoundation, NumbersConvertExactlyOrSayTheyDidNot) {
  struct Case {
    double value;
    bool fitsInt32;
    int32_t stored;
  } cases[] = {
      {42.0, true, 42},        {-7.0, true, -7},         {2.5, false, 2},
      {3e9, false, INT32_MAX}, {-3e9, false, INT32_MIN}, {NAN, false, 0},
  };
  for (const auto& c : cases) {
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &c.value);
    int32_t out = 1234;
    EXPECT_EQ(CFNumberGetValue(n, kCFNumberSInt32Type, &out), c.fitsInt32) << c.value;
    EXPECT_EQ(out, c.stored) << c.value;
    CFRelease(n);
  }
  int64_t big = int64_t(1) << 40;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
  int32_t out;
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &out));
  double d;
  EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
  EXPECT_EQ(d, double(big));
  CFRelease(n);
}

TEST(CoreFoundation, ContainersRetainWhatTheyHoldAndReleaseItWithThem) {
  CFStringRef s = CFStringCreateWithCString(nullptr, "pid", kCFStringEncodingUTF8);
  CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, kCFTypeArrayCallBacks);
  CFArrayAppendValue(a, s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
  CFDictionarySetValue(d, CFSTR("key"), s);
  EXPECT_EQ(CFGetRetainCount(s), 3);
  CFDictionarySetValue(d, CFSTR("key"), kCFBooleanTrue);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("key")), kCFBooleanTrue);
  // Keys match by value, not by identity.
  CFStringRef other = CFStringCreateWithCString(nullptr, "key", kCFStringEncodingUTF8);
  EXPECT_EQ(CFDictionaryGetValue(d, other), kCFBooleanTrue);
  CFRelease(other);
  CFRelease(d);
  CFRelease(a);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(s);
}

TEST(CoreFoundation, ConstantsAreInternedAndImmortal) {
  CFStringRef a = CFSTR("KAVDevice");
  EXPECT_EQ(a, CFSTR("KAVDevice"));
  CFRelease(a);
  CFRelease(a);
  EXPECT_STREQ(CFStringGetCStringPtr(a, kCFStringEncodingUTF8), "KAVDevice");
  EXPECT_EQ(CFUUIDGetConstantUUIDWithBytes(nullptr, CFUUIDBytes{1}),
            CFUUIDGetConstantUUIDWithBytes(nullptr, CFUUIDBytes{1}));
  CFStringRef b = CFStringCreateWithCString(nullptr, "KAVDevicf", kCFStringEncodingUTF8);
  EXPECT_EQ(CFStringCompare(a, b, 0), kCFCompareLessThan);
  EXPECT_EQ(CFStringCompare(b, a, 0), kCFCompareGreaterThan);
  CFRelease(b);
}

}  // namespace
