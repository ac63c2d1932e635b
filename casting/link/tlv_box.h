#pragma once
// The TLV box that carries every pairing message: items of a signed 32-bit
// type, a signed 32-bit length (at least 1) and the value, little-endian, one
// after another with no header. Items are kept in a keyed list whose head is
// the item added last, and they are laid out from the head, so a box built
// from types 0, 1, 2, 3 is laid out 3, 2, 1, 0. Integer results: 0 success,
// -1 failure.
#include <cstddef>
#include <cstdint>

// A keyed list of values with unique signed 32-bit keys; new nodes go in at
// the head.
struct key_list_node {
  int32_t key;
  void* value;
  key_list_node* prev;
  key_list_node* next;
};
struct key_list {
  uint32_t count;
  key_list_node* first;
  void (*release)(void* value);
};

key_list* key_list_create(void (*release)(void* value));
void key_list_destroy(key_list* list);
uint32_t key_list_count(const key_list* list);
// Fills `keys` in list order; -1 when `capacity` is below the count.
int key_list_keyset(const key_list* list, int32_t* keys, uint32_t capacity);
bool key_list_find_key(const key_list* list, int32_t key);
int key_list_add(key_list* list, int32_t key, void* value);
int key_list_get(const key_list* list, int32_t key, void** value);
int key_list_edit(key_list* list, int32_t key, void* value);
int key_list_delete(key_list* list, int32_t key);

struct tlv_item {
  int32_t type;
  int32_t length;
  uint8_t* value;
};

struct tlv_box {
  key_list* items;
  uint8_t* buffer;  // null until serialised or parsed
  int32_t size;     // sum of value length + 8 over the items
};

tlv_box* tlv_box_create();
// A box holding a copy of the bytes as its buffer; null when they are not a
// well-formed TLV buffer. A type that occurs twice keeps its first value.
tlv_box* tlv_box_parse_mv(const uint8_t* bytes, int32_t length);
void tlv_box_destroy_mv(tlv_box* box);

// Refused once the box has a buffer and for a type already present; a value of
// no bytes is added (value may then be null). A negative length, or a null
// value with a positive length, is refused too.
int tlv_box_putobject(tlv_box* box, int32_t type, const void* value, int32_t length);
int tlv_box_put_char(tlv_box* box, int32_t type, char value);
int tlv_box_put_short(tlv_box* box, int32_t type, int16_t value);
int tlv_box_put_int(tlv_box* box, int32_t type, int32_t value);
int tlv_box_put_long(tlv_box* box, int32_t type, int64_t value);
int tlv_box_put_longlong(tlv_box* box, int32_t type, int64_t value);
int tlv_box_put_float(tlv_box* box, int32_t type, float value);
int tlv_box_put_double(tlv_box* box, int32_t type, double value);
int tlv_box_put_string(tlv_box* box, int32_t type, const char* value);
int tlv_box_put_bytes(tlv_box* box, int32_t type, const uint8_t* value, int32_t length);
int tlv_box_put_object(tlv_box* box, int32_t type, const tlv_box* object);

int tlv_box_serialize(tlv_box* box);
const uint8_t* tlv_box_get_buffer(const tlv_box* box);
int32_t tlv_box_get_size(const tlv_box* box);

// Each copies the leading bytes of its width; -1 when the type is absent or
// its value is shorter than the width.
int tlv_box_get_char(const tlv_box* box, int32_t type, char* value);
int tlv_box_get_short(const tlv_box* box, int32_t type, int16_t* value);
int tlv_box_get_int(const tlv_box* box, int32_t type, int32_t* value);
int tlv_box_get_long(const tlv_box* box, int32_t type, int64_t* value);
int tlv_box_get_longlong(const tlv_box* box, int32_t type, int64_t* value);
int tlv_box_get_float(const tlv_box* box, int32_t type, float* value);
int tlv_box_get_double(const tlv_box* box, int32_t type, double* value);
// Zeroes the whole destination, copies the value and sets `capacity` to its
// length; -1 when the type is absent or the value is longer than `capacity`.
int tlv_box_get_bytes_mv(const tlv_box* box, int32_t type, uint8_t* destination,
                         int32_t* capacity);
int tlv_box_get_string(const tlv_box* box, int32_t type, char* destination, int32_t* capacity);
// The value in place, without copying; -1 when absent.
int tlv_box_get_bytes_mv_ptr(const tlv_box* box, int32_t type, const uint8_t** value,
                             int32_t* length);
// A new box parsed from the value, or null.
tlv_box* tlv_box_get_object(const tlv_box* box, int32_t type);
