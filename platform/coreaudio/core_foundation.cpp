/*
 * Implements a small set of Core Foundation calls on top of C++ classes that derive from Object,
 * which holds a type tag and an atomic reference count. Each opaque handle is an Object pointer in
 * disguise; obj and the casts turn it back. Create and Copy calls hand the caller one reference,
 * containers retain what they store, and Get calls lend a pointer without retaining it. Constant
 * strings, constant UUIDs and bundles live in tables guarded by one mutex and are immortal, as are
 * the two booleans. The accessors don't check a handle's type, so callers must pass the right
 * kind.
 */
#include "platform/coreaudio/core_foundation.h"

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stored in each object and compared by callers before they cast a handle, so the values must stay
// distinct.
enum TypeID : CFTypeID {
  kString = 7,
  kNumber = 22,
  kBoolean = 21,
  kArray = 19,
  kDictionary = 18,
  kUUID = 30,
  kURL = 29,
  kBundle = 31
};

// Starts with one reference, owned by the creator. The virtual destructor lets CFRelease delete
// through this base and still release what a container holds. Immortal objects ignore both retain
// and release.
struct Object {
  explicit Object(CFTypeID t, bool immortal = false) : type(t), immortal(immortal) {}
  virtual ~Object() = default;
  const CFTypeID type;
  const bool immortal;
  std::atomic<CFIndex> refs{1};
};

// Valid only if the handle was made from an Object pointer, which is why creators cast to Object*
// before reinterpreting.
const Object* obj(CFTypeRef v) { return static_cast<const Object*>(v); }

struct String : Object {
  explicit String(std::string t, bool immortal = false)
      : Object(kString, immortal), text(std::move(t)) {}
  std::string text;
};

struct Number : Object {
  Number(bool isFloat, int64_t i, double d) : Object(kNumber), isFloat(isFloat), i(i), d(d) {}
  bool isFloat;
  int64_t i;
  double d;
};

struct Boolean : Object {
  explicit Boolean(bool v) : Object(kBoolean, true), value(v) {}
  bool value;
};

struct Array : Object {
  Array() : Object(kArray) {}
  ~Array() override {
    // Gives back the reference taken when each value was added; nested containers may be destroyed
    // in turn.
    for (auto v : values) CFRelease(v);
  }
  std::vector<CFTypeRef> values;
};

struct Dictionary : Object {
  Dictionary() : Object(kDictionary) {}
  ~Dictionary() override {
    for (auto& [k, v] : entries) {
      CFRelease(k);
      CFRelease(v);
    }
  }
  // A flat list in insertion order, searched linearly with CFEqual, so keys need neither hashing
  // nor ordering.
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
};

struct UUID : Object {
  UUID(CFUUIDBytes b, bool immortal) : Object(kUUID, immortal), bytes(b) {}
  CFUUIDBytes bytes;
};

struct URL : Object {
  explicit URL(std::string p) : Object(kURL), path(std::move(p)) {}
  std::string path;
};

struct Bundle : Object {
  explicit Bundle(std::string dir) : Object(kBundle, true), directory(std::move(dir)) {}
  std::string directory;
};

// These are const objects, so their counts must not be written; being immortal keeps CFRetain and
// CFRelease away from them.
const Boolean gTrue(true);
const Boolean gFalse(false);

// Guards the constant tables and the bundle registry together. It isn't recursive, so code holding
// it must not call another function that takes it.
std::mutex& registryLock() {
  static std::mutex m;
  return m;
}

bool sameUUID(const CFUUIDBytes& a, const CFUUIDBytes& b) { return std::memcmp(&a, &b, 16) == 0; }

template <typename T>
bool fits(double d) {
  // The finite test comes first to turn away NaN and infinities; the trunc test then rejects
  // fractions, so 2.5 doesn't fit an integer.
  return std::isfinite(d) && d >= double(std::numeric_limits<T>::lowest()) &&
         d <= double(std::numeric_limits<T>::max()) && std::trunc(d) == d;
}

template <typename T>
bool storeInteger(const Number* n, void* out) {
  T v;
  bool exact;
  if (n->isFloat) {
    exact = fits<T>(n->d);
    // NaN is stored as 0 and reported as inexact. Other values are limited to T's range because
    // converting an out-of-range double to an integer is undefined. For int32_t, 2.5 stores 2 and
    // 3e9 stores 2147483647, both returning false.
    double clamped = std::isnan(n->d) ? 0.0 : n->d;
    if (clamped < double(std::numeric_limits<T>::lowest()))
      clamped = double(std::numeric_limits<T>::lowest());
    // The comparison includes equality because INT64_MAX rounds up to 2^63 as a double, which a
    // cast to int64_t couldn't hold.
    if (clamped >= double(std::numeric_limits<T>::max())) {
      v = std::numeric_limits<T>::max();
    } else {
      v = T(clamped);
    }
  } else {
    exact = n->i >= int64_t(std::numeric_limits<T>::lowest()) &&
            n->i <= int64_t(std::numeric_limits<T>::max());
    v = exact ? T(n->i)
              : (n->i < 0 ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max());
  }
  // Copying bytes avoids assuming that the caller's buffer is aligned for T.
  std::memcpy(out, &v, sizeof v);
  return exact;
}

std::map<std::string, Bundle*>& bundles() {
  // Allocated once and not destroyed, so lookups still work while static objects are torn down at
  // exit.
  static auto* m = new std::map<std::string, Bundle*>;
  return *m;
}

}  // namespace

extern "C" {

const CFBooleanRef kCFBooleanTrue =
    reinterpret_cast<CFBooleanRef>(static_cast<const Object*>(&gTrue));
const CFBooleanRef kCFBooleanFalse =
    reinterpret_cast<CFBooleanRef>(static_cast<const Object*>(&gFalse));

CFTypeRef CFRetain(CFTypeRef value) {
  if (value && !obj(value)->immortal) const_cast<Object*>(obj(value))->refs.fetch_add(1);
  return value;
}

void CFRelease(CFTypeRef value) {
  if (!value || obj(value)->immortal) return;
  auto* o = const_cast<Object*>(obj(value));
  // fetch_sub returns the count before the decrement, so exactly one thread sees 1 and deletes the
  // object.
  if (o->refs.fetch_sub(1) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef value) {
  // Null counts as 0 and immortal objects report the largest CFIndex, since their stored count
  // means nothing.
  if (!value) return 0;
  return obj(value)->immortal ? std::numeric_limits<CFIndex>::max() : obj(value)->refs.load();
}

CFTypeID CFGetTypeID(CFTypeRef value) { return obj(value)->type; }

bool CFEqual(CFTypeRef a, CFTypeRef b) {
  if (a == b) return true;
  if (!a || !b || obj(a)->type != obj(b)->type) return false;
  switch (obj(a)->type) {
    case kString:
      return static_cast<const String*>(obj(a))->text == static_cast<const String*>(obj(b))->text;
    case kNumber: {
      auto* x = static_cast<const Number*>(obj(a));
      auto* y = static_cast<const Number*>(obj(b));
      // If either side is a float, both are compared as doubles, so integer 3 equals 3.0. Two
      // integers are compared exactly, without losing digits above 2^53.
      if (x->isFloat || y->isFloat)
        return (x->isFloat ? x->d : double(x->i)) == (y->isFloat ? y->d : double(y->i));
      return x->i == y->i;
    }
    case kBoolean:
      return static_cast<const Boolean*>(obj(a))->value ==
             static_cast<const Boolean*>(obj(b))->value;
    case kUUID:
      return sameUUID(static_cast<const UUID*>(obj(a))->bytes,
                      static_cast<const UUID*>(obj(b))->bytes);
    case kURL:
      return static_cast<const URL*>(obj(a))->path == static_cast<const URL*>(obj(b))->path;
    case kArray: {
      auto& x = static_cast<const Array*>(obj(a))->values;
      auto& y = static_cast<const Array*>(obj(b))->values;
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!CFEqual(x[i], y[i])) return false;
      return true;
    }
    // Dictionaries and bundles land here, so they are equal only to themselves, through the
    // pointer test at the top.
    default:
      return false;
  }
}

CFTypeID CFStringGetTypeID() { return kString; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, uint32_t) {
  if (!text) return nullptr;
  return reinterpret_cast<CFStringRef>(static_cast<Object*>(new String(text)));
}

CFStringRef CFStringMakeConstantString(const char* text) {
  static std::map<std::string, String*>* interned = new std::map<std::string, String*>;
  std::lock_guard<std::mutex> lock(registryLock());
  // Equal texts share one slot, and so one pointer. The object is immortal, so callers may keep it
  // without retaining it.
  auto& slot = (*interned)[text];
  if (!slot) slot = new String(text, true);
  return reinterpret_cast<CFStringRef>(static_cast<Object*>(slot));
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, unsigned long) {
  // Compares bytes, ignoring the options argument: the order is case-sensitive, with "B" before
  // "a".
  int c =
      static_cast<const String*>(obj(a))->text.compare(static_cast<const String*>(obj(b))->text);
  return c < 0 ? kCFCompareLessThan : c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

const char* CFStringGetCStringPtr(CFStringRef s, uint32_t) {
  // Points into the string object itself, so it is good only while the caller keeps that string
  // alive.
  return static_cast<const String*>(obj(s))->text.c_str();
}

bool CFStringGetCString(CFStringRef s, char* buffer, CFIndex size, uint32_t) {
  const std::string& t = static_cast<const String*>(obj(s))->text;
  // The terminator needs room too: "abc" requires a size of at least 4. On failure the buffer is
  // left untouched.
  if (size <= 0 || CFIndex(t.size()) >= size) return false;
  std::memcpy(buffer, t.c_str(), t.size() + 1);
  return true;
}

CFIndex CFStringGetLength(CFStringRef s) {
  // Counts stored bytes rather than characters, so a buffer of this length plus one satisfies
  // CFStringGetCString.
  return CFIndex(static_cast<const String*>(obj(s))->text.size());
}

CFTypeID CFNumberGetTypeID() { return kNumber; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
  // Stays null for a type outside the cases below, and null is then what the caller gets. Integers
  // are widened to 64 bits and floats to double, so the original width isn't remembered.
  Number* n = nullptr;
  switch (type) {
    case kCFNumberSInt32Type:
    case kCFNumberIntType: {
      int32_t v;
      std::memcpy(&v, value, sizeof v);
      n = new Number(false, v, 0);
      break;
    }
    case kCFNumberSInt64Type: {
      int64_t v;
      std::memcpy(&v, value, sizeof v);
      n = new Number(false, v, 0);
      break;
    }
    case kCFNumberFloat32Type: {
      float v;
      std::memcpy(&v, value, sizeof v);
      n = new Number(true, 0, v);
      break;
    }
    case kCFNumberFloat64Type: {
      double v;
      std::memcpy(&v, value, sizeof v);
      n = new Number(true, 0, v);
      break;
    }
  }
  return reinterpret_cast<CFNumberRef>(static_cast<Object*>(n));
}

bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
  auto* n = static_cast<const Number*>(obj(number));
  switch (type) {
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return storeInteger<int32_t>(n, value);
    case kCFNumberSInt64Type:
      return storeInteger<int64_t>(n, value);
    case kCFNumberFloat32Type: {
      float v = n->isFloat ? float(n->d) : float(n->i);
      std::memcpy(value, &v, sizeof v);
      // The value is stored either way; the result says whether it survived. Integer 16777217
      // becomes 16777216 as a float and returns false, while NaN counts as preserved.
      return n->isFloat ? (std::isnan(n->d) || double(v) == n->d) : int64_t(v) == n->i;
    }
    case kCFNumberFloat64Type: {
      double v = n->isFloat ? n->d : double(n->i);
      std::memcpy(value, &v, sizeof v);
      return n->isFloat || int64_t(v) == n->i;
    }
  }
  return false;
}

bool CFNumberIsFloatType(CFNumberRef n) { return static_cast<const Number*>(obj(n))->isFloat; }

CFTypeID CFBooleanGetTypeID() { return kBoolean; }
bool CFBooleanGetValue(CFBooleanRef b) { return static_cast<const Boolean*>(obj(b))->value; }

CFTypeID CFArrayGetTypeID() { return kArray; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const void*) {
  auto* a = new Array;
  // Retains each value whatever callbacks were passed, matching the release in the Array
  // destructor.
  for (CFIndex i = 0; i < count; ++i) a->values.push_back(CFRetain(values[i]));
  return reinterpret_cast<CFArrayRef>(static_cast<Object*>(a));
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const void*) {
  return reinterpret_cast<CFMutableArrayRef>(static_cast<Object*>(new Array));
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  reinterpret_cast<Array*>(reinterpret_cast<Object*>(array))->values.push_back(CFRetain(value));
}

CFIndex CFArrayGetCount(CFArrayRef array) {
  return CFIndex(static_cast<const Array*>(obj(array))->values.size());
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  auto& v = static_cast<const Array*>(obj(array))->values;
  // The caller borrows the element; an index outside the array gives null, which looks the same as
  // a stored null.
  return index >= 0 && size_t(index) < v.size() ? v[size_t(index)] : nullptr;
}

CFTypeID CFDictionaryGetTypeID() { return kDictionary; }

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const void*,
                                                 const void*) {
  return reinterpret_cast<CFMutableDictionaryRef>(static_cast<Object*>(new Dictionary));
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  auto* d = reinterpret_cast<Dictionary*>(reinterpret_cast<Object*>(dict));
  // Retained before the old value is released: if both are the same object, releasing first could
  // destroy it.
  CFRetain(value);
  for (auto& [k, v] : d->entries) {
    if (CFEqual(k, key)) {
      // Replacing keeps the key already stored, so the caller's key isn't retained on this path.
      CFRelease(v);
      v = value;
      return;
    }
  }
  // The value already carries its reference from above, so just the key is retained here.
  d->entries.emplace_back(CFRetain(key), value);
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
  for (auto& [k, v] : static_cast<const Dictionary*>(obj(dict))->entries)
    if (CFEqual(k, key)) return v;
  return nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
  return CFIndex(static_cast<const Dictionary*>(obj(dict))->entries.size());
}

CFTypeID CFUUIDGetTypeID() { return kUUID; }

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  return reinterpret_cast<CFUUIDRef>(static_cast<Object*>(new UUID(bytes, false)));
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  static std::vector<UUID*>* constants = new std::vector<UUID*>;
  std::lock_guard<std::mutex> lock(registryLock());
  // Searches for equal bytes first, so each distinct UUID gets one immortal object, and pointers
  // to it can be compared directly.
  for (UUID* u : *constants)
    if (sameUUID(u->bytes, bytes)) return reinterpret_cast<CFUUIDRef>(static_cast<Object*>(u));
  constants->push_back(new UUID(bytes, true));
  return reinterpret_cast<CFUUIDRef>(static_cast<Object*>(constants->back()));
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  return static_cast<const UUID*>(obj(uuid))->bytes;
}

CFTypeID CFURLGetTypeID() { return kURL; }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path) {
  return reinterpret_cast<CFURLRef>(
      static_cast<Object*>(new URL(static_cast<const String*>(obj(path))->text)));
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url) {
  // Builds a new string each time, which the caller must release.
  return CFStringCreateWithCString(nullptr, static_cast<const URL*>(obj(url))->path.c_str(),
                                   kCFStringEncodingUTF8);
}

CFTypeID CFBundleGetTypeID() { return kBundle; }

void CFBundleRegisterForIdentifier(const char* identifier, const char* directory) {
  std::lock_guard<std::mutex> lock(registryLock());
  auto& slot = bundles()[identifier];
  // Registering an identifier again changes the directory of the existing object, so bundle
  // pointers already handed out stay valid and see the new path.
  if (!slot)
    slot = new Bundle(directory);
  else
    slot->directory = directory;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
  if (!identifier) return nullptr;
  std::lock_guard<std::mutex> lock(registryLock());
  auto it = bundles().find(static_cast<const String*>(obj(identifier))->text);
  // Lends an immortal object, so the caller has nothing to release; an unregistered identifier
  // gives null.
  return it == bundles().end() ? nullptr
                               : reinterpret_cast<CFBundleRef>(static_cast<Object*>(it->second));
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name, CFStringRef type,
                                 CFStringRef subDir) {
  if (!bundle || !name) return nullptr;
  // For directory "/a/X.driver", name "icon" and type "icns", the path is
  // "/a/X.driver/Contents/Resources/icon.icns"; a subDir would come before the name.
  std::string path = reinterpret_cast<Bundle*>(reinterpret_cast<Object*>(bundle))->directory +
                     "/Contents/Resources/";
  if (subDir) path += static_cast<const String*>(obj(subDir))->text + "/";
  path += static_cast<const String*>(obj(name))->text;
  if (type) path += "." + static_cast<const String*>(obj(type))->text;
  struct stat st;
  // A missing file, a directory or another non-regular entry gives null, so a returned URL named a
  // regular file at the time of the check. The caller owns that URL.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return reinterpret_cast<CFURLRef>(static_cast<Object*>(new URL(path)));
}

double kCFCoreFoundationVersionNumberValue() { return 1953.1; }

}  // extern "C"
