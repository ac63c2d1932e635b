/*
 * Builds and reads buffers of typed, length-prefixed values on top of a small doubly linked keyed
 * list. A box is filled by the put calls, which copy each value into a tlv_item, and is closed by
 * tlv_box_serialize; tlv_box_parse_mv returns one that is already closed. A non-null buffer marks
 * a closed box, which refuses further items. The getters read the items and not the buffer, so
 * they work on open and closed boxes alike. The list frees the items through its release callback
 * when the box is destroyed.
 */
#include "casting/link/tlv_box.h"

#include <cstdlib>
#include <cstring>
#include <limits>

key_list* key_list_create(void (*release)(void*)) {
  auto* list = static_cast<key_list*>(std::calloc(1, sizeof(key_list)));
  if (list) list->release = release;
  return list;
}

void key_list_destroy(key_list* list) {
  if (!list) return;
  for (key_list_node* n = list->first; n;) {
    key_list_node* next = n->next;
    if (list->release) list->release(n->value);
    std::free(n);
    n = next;
  }
  std::free(list);
}

uint32_t key_list_count(const key_list* list) { return list ? list->count : 0; }

static key_list_node* findNode(const key_list* list, int32_t key) {
  if (!list) return nullptr;
  for (key_list_node* n = list->first; n; n = n->next)
    if (n->key == key) return n;
  return nullptr;
}

int key_list_keyset(const key_list* list, int32_t* keys, uint32_t capacity) {
  if (!list || !keys || capacity < list->count) return -1;
  uint32_t i = 0;
  for (key_list_node* n = list->first; n; n = n->next) keys[i++] = n->key;
  return 0;
}

bool key_list_find_key(const key_list* list, int32_t key) { return findNode(list, key) != nullptr; }

// On -1 the list has not taken the value: the caller still owns it and must free it, as addItem
// does.
int key_list_add(key_list* list, int32_t key, void* value) {
  if (!list || findNode(list, key)) return -1;
  auto* n = static_cast<key_list_node*>(std::calloc(1, sizeof(key_list_node)));
  if (!n) return -1;
  n->key = key;
  n->value = value;
  n->next = list->first;
  if (list->first) list->first->prev = n;
  list->first = n;
  ++list->count;
  return 0;
}

int key_list_get(const key_list* list, int32_t key, void** value) {
  key_list_node* n = findNode(list, key);
  if (!n) return -1;
  if (value) *value = n->value;
  return 0;
}

int key_list_edit(key_list* list, int32_t key, void* value) {
  key_list_node* n = findNode(list, key);
  if (!n) return -1;
  // Storing the same pointer again must not release it, or the node would be left holding freed
  // memory.
  if (list->release && n->value != value) list->release(n->value);
  n->value = value;
  return 0;
}

int key_list_delete(key_list* list, int32_t key) {
  key_list_node* n = findNode(list, key);
  if (!n) return -1;
  if (n->prev)
    n->prev->next = n->next;
  else
    list->first = n->next;
  if (n->next) n->next->prev = n->prev;
  if (list->release) list->release(n->value);
  std::free(n);
  --list->count;
  return 0;
}

static void releaseItem(void* p) {
  auto* item = static_cast<tlv_item*>(p);
  if (!item) return;
  std::free(item->value);
  std::free(item);
}

tlv_box* tlv_box_create() {
  auto* box = static_cast<tlv_box*>(std::calloc(1, sizeof(tlv_box)));
  if (!box) return nullptr;
  box->items = key_list_create(releaseItem);
  if (!box->items) {
    std::free(box);
    return nullptr;
  }
  return box;
}

void tlv_box_destroy_mv(tlv_box* box) {
  if (!box) return;
  key_list_destroy(box->items);
  std::free(box->buffer);
  std::free(box);
}

static int32_t readInt32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

static void writeInt32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  p[0] = v & 0xff;
  p[1] = (v >> 8) & 0xff;
  p[2] = (v >> 16) & 0xff;
  p[3] = (v >> 24) & 0xff;
}

// Adds an item while the box is still open.
static int addItem(tlv_box* box, int32_t type, const void* value, int32_t length) {
  // A value of no bytes is an item too; a negative length, or a length whose
  // bytes are not there, has nothing to copy.
  if (!box || length < 0 || (!value && length > 0)) return -1;
  if (key_list_find_key(box->items, type)) return -1;
  // The limit is worked out by subtraction so that the test itself cannot overflow. With a length
  // of 2147483647 it becomes -8, and even an empty box of size 0 refuses the item.
  if (box->size > std::numeric_limits<int32_t>::max() - 8 - length) return -1;
  auto* item = static_cast<tlv_item*>(std::calloc(1, sizeof(tlv_item)));
  if (!item) return -1;
  // At least one byte is asked for, because malloc(0) may return null and an empty value would
  // then look like a failed allocation.
  item->value = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
  if (!item->value) {
    std::free(item);
    return -1;
  }
  if (length > 0) std::memcpy(item->value, value, static_cast<size_t>(length));
  item->type = type;
  item->length = length;
  if (key_list_add(box->items, type, item) != 0) {
    releaseItem(item);
    return -1;
  }
  // Counted only once the list holds the item, as tlv_box_serialize allocates by this sum. A
  // 4-byte int adds 12.
  box->size += length + 8;
  return 0;
}

tlv_box* tlv_box_parse_mv(const uint8_t* bytes, int32_t length) {
  // No bytes make an empty box; only a buffer that is not there or a negative length is none.
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  tlv_box* box = tlv_box_create();
  if (!box) return nullptr;
  auto* copy = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
  if (!copy) {
    tlv_box_destroy_mv(box);
    return nullptr;
  }
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  // Kept in 64 bits so that offset + 8 + len cannot overflow for a len near the 32-bit maximum.
  int64_t offset = 0;
  while (offset < length) {
    if (length - offset < 8) goto refuse;
    {
      int32_t type = readInt32(copy + offset);
      int32_t len = readInt32(copy + offset + 4);
      // The value must end inside the buffer. In 12 bytes, an item at offset 0 with len 4 ends at
      // 12 and is taken; with len 5 it would end at 13, and the whole buffer is refused, including
      // items already read.
      if (len < 1 || len > length || offset + 8 + len > length) goto refuse;
      // The first occurrence of a type wins; a repeat is skipped.
      if (!key_list_find_key(box->items, type) && addItem(box, type, copy + offset + 8, len) != 0)
        goto refuse;
      offset += 8 + len;
    }
  }
  box->buffer = copy;
  // addItem has summed only the items it kept, while the buffer still has the skipped repeats. Two
  // 4-byte items of one type leave 12 there but fill 24 bytes, so the size is set to match the
  // buffer.
  box->size = length;
  return box;
refuse:
  // box->buffer is still null here, so destroying the box does not free the copy and it has to be
  // freed on its own.
  std::free(copy);
  tlv_box_destroy_mv(box);
  return nullptr;
}

int tlv_box_putobject(tlv_box* box, int32_t type, const void* value, int32_t length) {
  if (!box || box->buffer) return -1;
  return addItem(box, type, value, length);
}

int tlv_box_put_char(tlv_box* b, int32_t t, char v) { return tlv_box_putobject(b, t, &v, 1); }
int tlv_box_put_short(tlv_box* b, int32_t t, int16_t v) { return tlv_box_putobject(b, t, &v, 2); }
int tlv_box_put_int(tlv_box* b, int32_t t, int32_t v) { return tlv_box_putobject(b, t, &v, 4); }
int tlv_box_put_long(tlv_box* b, int32_t t, int64_t v) { return tlv_box_putobject(b, t, &v, 8); }
int tlv_box_put_longlong(tlv_box* b, int32_t t, int64_t v) {
  return tlv_box_putobject(b, t, &v, 8);
}
int tlv_box_put_float(tlv_box* b, int32_t t, float v) { return tlv_box_putobject(b, t, &v, 4); }
int tlv_box_put_double(tlv_box* b, int32_t t, double v) { return tlv_box_putobject(b, t, &v, 8); }

int tlv_box_put_string(tlv_box* b, int32_t t, const char* v) {
  if (!v) return -1;
  // The terminating zero is stored too, so "abc" takes 4 bytes and comes back from
  // tlv_box_get_string as a complete C string.
  size_t n = std::strlen(v) + 1;
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return -1;
  return tlv_box_putobject(b, t, v, static_cast<int32_t>(n));
}

int tlv_box_put_bytes(tlv_box* b, int32_t t, const uint8_t* v, int32_t length) {
  return tlv_box_putobject(b, t, v, length);
}

int tlv_box_put_object(tlv_box* b, int32_t t, const tlv_box* object) {
  // The nested box must be serialised or parsed first, since its buffer is what gets copied. It
  // stays the caller's to destroy.
  if (!object || !object->buffer) return -1;
  return tlv_box_putobject(b, t, object->buffer, object->size);
}

int tlv_box_serialize(tlv_box* box) {
  if (!box || box->buffer) return -1;
  auto* buffer = static_cast<uint8_t*>(std::malloc(box->size > 0 ? box->size : 1));
  if (!buffer) return -1;
  int32_t offset = 0;
  // Items are written from the head, last added first. An int of type 7 followed by a char of type
  // 8 puts type 8 in bytes 0 to 8 and type 7 in bytes 9 to 20, 21 in all.
  for (key_list_node* n = box->items->first; n; n = n->next) {
    auto* item = static_cast<tlv_item*>(n->value);
    writeInt32(buffer + offset, item->type);
    writeInt32(buffer + offset + 4, item->length);
    std::memcpy(buffer + offset + 8, item->value, static_cast<size_t>(item->length));
    offset += 8 + item->length;
  }
  box->buffer = buffer;
  return 0;
}

const uint8_t* tlv_box_get_buffer(const tlv_box* box) { return box ? box->buffer : nullptr; }
int32_t tlv_box_get_size(const tlv_box* box) { return box ? box->size : 0; }

static const tlv_item* findItem(const tlv_box* box, int32_t type) {
  void* v = nullptr;
  if (!box || key_list_get(box->items, type, &v) != 0) return nullptr;
  return static_cast<const tlv_item*>(v);
}

static int getFixed(const tlv_box* box, int32_t type, void* out, int32_t width) {
  const tlv_item* item = findItem(box, type);
  // A value shorter than the width would be read past its end.
  if (!item || !out || item->length < width) return -1;
  std::memcpy(out, item->value, static_cast<size_t>(width));
  return 0;
}

int tlv_box_get_char(const tlv_box* b, int32_t t, char* v) { return getFixed(b, t, v, 1); }
int tlv_box_get_short(const tlv_box* b, int32_t t, int16_t* v) { return getFixed(b, t, v, 2); }
int tlv_box_get_int(const tlv_box* b, int32_t t, int32_t* v) { return getFixed(b, t, v, 4); }
int tlv_box_get_long(const tlv_box* b, int32_t t, int64_t* v) { return getFixed(b, t, v, 8); }
int tlv_box_get_longlong(const tlv_box* b, int32_t t, int64_t* v) { return getFixed(b, t, v, 8); }
int tlv_box_get_float(const tlv_box* b, int32_t t, float* v) { return getFixed(b, t, v, 4); }
int tlv_box_get_double(const tlv_box* b, int32_t t, double* v) { return getFixed(b, t, v, 8); }

int tlv_box_get_bytes_mv(const tlv_box* box, int32_t type, uint8_t* destination,
                         int32_t* capacity) {
  const tlv_item* item = findItem(box, type);
  // Nothing is written on failure: destination and capacity keep their contents. A negative
  // capacity fails too, as item lengths are never negative.
  if (!item || !destination || !capacity || *capacity < item->length) return -1;
  std::memset(destination, 0, static_cast<size_t>(*capacity));
  std::memcpy(destination, item->value, static_cast<size_t>(item->length));
  *capacity = item->length;
  return 0;
}

int tlv_box_get_string(const tlv_box* box, int32_t type, char* destination, int32_t* capacity) {
  return tlv_box_get_bytes_mv(box, type, reinterpret_cast<uint8_t*>(destination), capacity);
}

int tlv_box_get_bytes_mv_ptr(const tlv_box* box, int32_t type, const uint8_t** value,
                             int32_t* length) {
  const tlv_item* item = findItem(box, type);
  // The pointer still belongs to the item, so it must not be freed and is dead once the box is
  // destroyed.
  if (!item || !value || !length) return -1;
  *value = item->value;
  *length = item->length;
  return 0;
}

tlv_box* tlv_box_get_object(const tlv_box* box, int32_t type) {
  const tlv_item* item = findItem(box, type);
  if (!item) return nullptr;
  // The result holds its own copies, so it can outlive the outer box and needs its own
  // tlv_box_destroy_mv.
  return tlv_box_parse_mv(item->value, item->length);
}
