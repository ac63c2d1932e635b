/*
 * Holds property-list values and converts them to and from libplist's node trees. Writing goes
 * from a Value through toNode to a tree that libplist serialises; parsing lets libplist build a
 * tree that fromNode copies into a Value. Binary input passes a scan of its dictionary keys before
 * libplist sees it. Both conversions are all or nothing: one element that cannot be converted
 * makes the whole result nullopt. The trees are owned by PlistPtr and freed on return, so no Value
 * points into libplist's memory.
 */
#include "platform/defaults/property_list.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace defaults {

// An empty result means the value is of another kind, which keeps it apart from a stored false.
std::optional<bool> Value::boolean() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}

int64_t Value::intValue() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) {
    // NaN is the one value unequal to itself. It and out-of-range doubles are handled before the
    // cast, which is undefined for them. The bound of 9.2e18 lies just under 2^63 (about
    // 9.223e18), so doubles from there up give the maximum.
    if (*d != *d) return 0;
    if (*d >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (*d <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(*d);
  }
  if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::string>(&v_)) {
    errno = 0;
    // strtoll stops at the first character that is no digit, so "7abc" gives 7 and "x" gives 0; a
    // number too large for the type gives the nearest limit.
    long long n = std::strtoll(s->c_str(), nullptr, 10);
    return n;
  }
  return 0;
}

double Value::realValue() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* s = std::get_if<std::string>(&v_)) return std::strtod(s->c_str(), nullptr);
  // Integers and booleans go through intValue; null, data and containers come out as 0.
  return static_cast<double>(intValue());
}

std::string Value::text() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  if (auto* i = std::get_if<int64_t>(&v_)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v_)) {
    char buf[64];
    // Fifteen significant digits print 0.1 as "0.1" and 7.0 as "7"; a double that needs more
    // digits does not survive the trip through text exactly.
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  if (auto* b = std::get_if<bool>(&v_)) return *b ? "1" : "0";
  return "";
}

// A linear search, since the dictionary is a vector in insertion order. The pointer refers into
// that vector, so a later set that appends, or an erase, can leave it dangling.
const Value* Value::find(std::string_view key) const {
  auto* d = std::get_if<Dict>(&v_);
  if (!d) return nullptr;
  for (auto& [k, v] : *d)
    if (k == key) return &v;
  return nullptr;
}

Value& Value::set(std::string key, Value value) {
  if (isNull()) v_ = Dict{};
  // Throws std::bad_variant_access when the value is neither null nor a dictionary, so a number or
  // array is never silently replaced. The returned reference lasts until the vector next grows or
  // shrinks.
  auto& d = std::get<Dict>(v_);
  for (auto& [k, v] : d) {
    if (k == key) {
      v = std::move(value);
      return v;
    }
  }
  d.emplace_back(std::move(key), std::move(value));
  return d.back().second;
}

bool Value::erase(std::string_view key) {
  auto* d = std::get_if<Dict>(&v_);
  if (!d) return false;
  // Removes the first match and keeps the order of the remaining entries.
  for (auto it = d->begin(); it != d->end(); ++it) {
    if (it->first == key) {
      d->erase(it);
      return true;
    }
  }
  return false;
}

size_t Value::size() const {
  if (auto* d = std::get_if<Dict>(&v_)) return d->size();
  if (auto* a = std::get_if<Array>(&v_)) return a->size();
  return 0;
}

namespace {

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Nesting beyond this is refused on both sides: no box sends it, and it would
// only exhaust the stack.
constexpr int kMaxDepth = 64;

// Returns a node the caller must free, or null for a null value or too deep a nesting. The root
// counts as depth 0, so 64 levels below it are accepted.
plist_t toNode(const Value& value, int depth) {
  if (depth > kMaxDepth) return nullptr;
  if (auto b = value.boolean()) return plist_new_bool(*b ? 1 : 0);
  // A negative number passes as its 64-bit pattern, -5 as 2^64 - 5; fromNode casts it back to -5.
  if (value.isInt()) return plist_new_uint(static_cast<uint64_t>(value.intValue()));
  if (value.isReal()) return plist_new_real(value.realValue());
  if (auto* s = value.string()) return plist_new_string(s->c_str());
  if (auto* d = value.data())
    return plist_new_data(reinterpret_cast<const char*>(d->data()), d->size());
  if (auto* a = value.array()) {
    plist_t node = plist_new_array();
    for (auto& item : *a) {
      plist_t child = toNode(item, depth + 1);
      if (!child) {
        // Children already added belong to the container, so freeing it releases everything
        // converted so far.
        plist_free(node);
        return nullptr;
      }
      plist_array_append_item(node, child);
    }
    return node;
  }
  if (auto* entries = value.dictEntries()) {
    plist_t node = plist_new_dict();
    for (auto& [k, v] : *entries) {
      plist_t child = toNode(v, depth + 1);
      if (!child) {
        plist_free(node);
        return nullptr;
      }
      plist_dict_set_item(node, k.c_str(), child);
    }
    return node;
  }
  return nullptr;
}

// Copies the tree without taking ownership of it. A null node, as left by a failed parse, gives
// nullopt, as do node types that have no case here.
std::optional<Value> fromNode(plist_t node, int depth) {
  if (!node || depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return Value(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      // By pointer and length: a string may hold a zero byte.
      uint64_t n = 0;
      const char* s = plist_get_string_ptr(node, &n);
      // The pointer belongs to the node, so the text is copied before the tree is freed.
      return Value(std::string(s ? s : "", s ? n : 0));
    }
    case PLIST_DATA: {
      uint64_t n = 0;
      const char* d = plist_get_data_ptr(node, &n);
      const auto* b = reinterpret_cast<const uint8_t*>(d);
      return Value(d ? Value::Data(b, b + n) : Value::Data{});
    }
    case PLIST_ARRAY: {
      Value::Array items;
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
      }
      return Value(std::move(items));
    }
    case PLIST_DICT: {
      Value out = Value::dict();
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t child = nullptr;
        // libplist marks the end with a null child. The key is a fresh allocation on each round
        // and the iterator one for the whole loop, so every way out frees both.
        plist_dict_next_item(node, it, &key, &child);
        if (!child) {
          std::free(key);
          break;
        }
        auto v = fromNode(child, depth + 1);
        std::string k(key ? key : "");
        std::free(key);
        if (!v) {
          std::free(it);
          return std::nullopt;
        }
        out.set(std::move(k), std::move(*v));
      }
      std::free(it);
      return out;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Dates become plain seconds with a fraction: 12 s and 500000 us give 12.5. Writing such a
      // value back yields a real, not a date.
      return Value(static_cast<double>(sec) + usec / 1e6);
    }
    default:
      return std::nullopt;
  }
}

// libplist aborts on a dictionary key that holds a zero character (it checks
// the key's length against strlen), so a binary list from a peer is scanned
// for such keys first. Anything this scan cannot read is refused as well.
bool binaryKeysAreReadable(const uint8_t* bytes, size_t size) {
  // 8 bytes of header and 32 of trailer are the least a binary list can have; the trailer is read
  // from the end of the input.
  if (size < 8 + 32) return false;
  const uint8_t* trailer = bytes + size - 32;
  const unsigned offsetSize = trailer[6];
  const unsigned refSize = trailer[7];
  auto be = [](const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
  };
  const uint64_t count = be(trailer + 8, 8);
  const uint64_t tableAt = be(trailer + 24, 8);
  const uint64_t limit = size - 32;
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
  // Dividing the room left avoids the overflow that count * offsetSize could have. For a table at
  // 17 and a limit of 20 with one-byte offsets, 3 objects fit and 4 do not.
  if (tableAt < 8 || tableAt > limit || count > (limit - tableAt) / offsetSize) return false;
  // Turns an object number into its byte position, refusing numbers past the table and positions
  // in the header or trailer. Code that uses the result may read the marker byte without another
  // check.
  auto objectAt = [&](uint64_t ref) -> std::optional<uint64_t> {
    if (ref >= count) return std::nullopt;
    const uint64_t at = be(bytes + tableAt + ref * offsetSize, offsetSize);
    if (at < 8 || at >= limit) return std::nullopt;
    return at;
  };
  // The length of an object: the marker's low nibble, or an integer object after it.
  auto lengthAt = [&](uint64_t at, uint64_t& length, uint64_t& start) {
    // Marker 0x53 means length 3 with content right after it. 0x5F 0x10 0x7F means the length
    // follows as a one-byte integer, 127, and content starts three bytes after the marker. On
    // success start is never beyond limit, so the subtractions below cannot wrap.
    length = bytes[at] & 0x0F;
    start = at + 1;
    if (length != 0x0F) return true;
    if (start >= limit || (bytes[start] & 0xF0) != 0x10) return false;
    const unsigned n = 1u << (bytes[start] & 0x0F);
    if (n > 8 || start + 1 + n > limit) return false;
    length = be(bytes + start + 1, n);
    start += 1 + n;
    return true;
  };
  // Walks the offset table rather than following references from the root, so a list whose objects
  // refer to each other in a circle still ends the scan.
  for (uint64_t i = 0; i < count; ++i) {
    auto at = objectAt(i);
    if (!at) return false;
    if ((bytes[*at] & 0xF0) != 0xD0) continue;
    uint64_t entries = 0, refs = 0;
    if (!lengthAt(*at, entries, refs)) return false;
    if (entries > (limit - refs) / refSize) return false;
    // A dictionary stores its key references first and its value references after them, so the
    // first entries references are the keys.
    for (uint64_t k = 0; k < entries; ++k) {
      auto key = objectAt(be(bytes + refs + k * refSize, refSize));
      if (!key) return false;
      const unsigned type = bytes[*key] & 0xF0;
      if (type != 0x50 && type != 0x60) continue;
      uint64_t chars = 0, text = 0;
      if (!lengthAt(*key, chars, text)) return false;
      // 0x50 marks ASCII with one byte per character, 0x60 UTF-16 with two. The length counts
      // characters, hence the division by width.
      const unsigned width = type == 0x50 ? 1 : 2;
      if (chars > (limit - text) / width) return false;
      for (uint64_t c = 0; c < chars; ++c) {
        const uint8_t* unit = bytes + text + c * width;
        // In UTF-16 the letter a is 00 61, so a single zero byte is normal; a unit counts as zero
        // when both its bytes are.
        if (unit[0] == 0 && (width == 1 || unit[1] == 0)) return false;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> toXmlPropertyList(const Value& value) {
  PlistPtr node(toNode(value, 0));
  if (!node) return std::nullopt;
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(node.get(), &xml, &length);
  if (!xml) return std::nullopt;
  // Copied by length, then released with libplist's own function, because libplist allocated the
  // buffer.
  std::string out(xml, length);
  plist_to_xml_free(xml);
  return out;
}

std::optional<std::vector<uint8_t>> toBinaryPropertyList(const Value& value) {
  PlistPtr node(toNode(value, 0));
  if (!node) return std::nullopt;
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(node.get(), &bin, &length);
  if (!bin) return std::nullopt;
  std::vector<uint8_t> out(bin, bin + length);
  plist_to_bin_free(bin);
  return out;
}

std::optional<Value> parsePropertyList(const uint8_t* bytes, size_t size) {
  // The comparison below reads 8 bytes, and libplist takes a 32-bit size, so a longer input would
  // be cut by the cast.
  if (!bytes || size < 8 || size > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  plist_t node = nullptr;
  if (std::memcmp(bytes, "bplist00", 8) == 0) {
    if (!binaryKeysAreReadable(bytes, size)) return std::nullopt;
    plist_from_bin(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(size), &node);
  } else {
    plist_from_xml(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(size), &node);
  }
  // Takes ownership before the conversion, so the tree is freed whether or not fromNode succeeds.
  PlistPtr owned(node);
  return fromNode(node, 0);
}

}  // namespace defaults
