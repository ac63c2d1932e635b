#pragma once
// The CoreFoundation values a plug-in and its audio server pass each other:
// reference-counted strings, numbers, booleans, arrays, dictionaries, UUIDs,
// URLs and bundles, with the platform's create/get/release rules (a Create or
// Copy result belongs to the caller). One copy lives in the shared platform
// library, so a value made by the server is the same kind of object to the
// plug-in it is handed to.
#include <cstdint>

struct CFUUIDBytes {
  uint8_t byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
  uint8_t byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

using CFTypeRef = const void*;
using CFStringRef = const struct CFOpaqueString*;
using CFNumberRef = const struct CFOpaqueNumber*;
using CFBooleanRef = const struct CFOpaqueBoolean*;
using CFArrayRef = const struct CFOpaqueArray*;
using CFMutableArrayRef = struct CFOpaqueArray*;
using CFDictionaryRef = const struct CFOpaqueDictionary*;
using CFMutableDictionaryRef = struct CFOpaqueDictionary*;
using CFUUIDRef = const struct CFOpaqueUUID*;
using CFURLRef = const struct CFOpaqueURL*;
using CFBundleRef = struct CFOpaqueBundle*;
using CFAllocatorRef = const void*;
using CFPropertyListRef = CFTypeRef;
using CFIndex = long;
using CFTypeID = unsigned long;

enum CFComparisonResult : CFIndex {
  kCFCompareLessThan = -1,
  kCFCompareEqualTo = 0,
  kCFCompareGreaterThan = 1
};

enum CFNumberType : CFIndex {
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberIntType = 9,
};

constexpr uint32_t kCFStringEncodingUTF8 = 0x08000100;

extern "C" {
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

CFTypeRef CFRetain(CFTypeRef value);
void CFRelease(CFTypeRef value);
// The current reference count; for tests of the ownership rules.
CFIndex CFGetRetainCount(CFTypeRef value);
CFTypeID CFGetTypeID(CFTypeRef value);
bool CFEqual(CFTypeRef a, CFTypeRef b);

CFTypeID CFStringGetTypeID();
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* text, uint32_t encoding);
// An immortal, interned text: retains and releases do nothing (CFSTR).
CFStringRef CFStringMakeConstantString(const char* text);
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, unsigned long options);
// The UTF-8 bytes, valid while the string lives.
const char* CFStringGetCStringPtr(CFStringRef s, uint32_t encoding);
bool CFStringGetCString(CFStringRef s, char* buffer, CFIndex size, uint32_t encoding);
CFIndex CFStringGetLength(CFStringRef s);

CFTypeID CFNumberGetTypeID();
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType type, const void* value);
// False when the value does not fit the requested type exactly; the nearest
// value is stored anyway.
bool CFNumberGetValue(CFNumberRef n, CFNumberType type, void* value);
bool CFNumberIsFloatType(CFNumberRef n);

CFTypeID CFBooleanGetTypeID();
bool CFBooleanGetValue(CFBooleanRef b);

CFTypeID CFArrayGetTypeID();
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex count,
                         const void* callbacks);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                       const void* callbacks);
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

CFTypeID CFDictionaryGetTypeID();
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                                 const void* keyCallbacks,
                                                 const void* valueCallbacks);
void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value);
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef dict);

CFTypeID CFUUIDGetTypeID();
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes bytes);
CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef alloc, CFUUIDBytes bytes);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

CFTypeID CFURLGetTypeID();
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef path);
// The file path of a file URL, owned by the caller.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url);

// Bundles are known by identifier once the loader has registered them.
CFTypeID CFBundleGetTypeID();
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name, CFStringRef type,
                                 CFStringRef subDir);
// Registers a bundle directory (with Contents/Resources) under its identifier.
void CFBundleRegisterForIdentifier(const char* identifier, const char* directory);

double kCFCoreFoundationVersionNumberValue();
}

#define CFSTR(text) CFStringMakeConstantString(text)
#define kCFCoreFoundationVersionNumber kCFCoreFoundationVersionNumberValue()
#define kCFTypeArrayCallBacks nullptr
#define kCFTypeDictionaryKeyCallBacks nullptr
#define kCFTypeDictionaryValueCallBacks nullptr
#define kCFAllocatorDefault nullptr
