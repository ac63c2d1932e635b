// A map that keeps up to kArraySize entries in an inline array, searched
// linearly, and moves everything into a hash map for good once that is full.
#ifndef QUIC_BASE_SMALL_MAP_H_
#define QUIC_BASE_SMALL_MAP_H_

#include <cstddef>
#include <iterator>
#include <new>
#include <utility>

namespace base {

// storage_ holds either the inline array or a NormalMap, and the sign of size_ tells which, so
// members test size_ before touching it. Keys need ==, because the array search uses no hash, and
// NormalMap needs max_load_factor, as unordered maps have. The conversion ends all pointers,
// references and iterators into the array, so don't keep them across an insertion.
template <typename NormalMap, int kArraySize>
class small_map {
  static_assert(kArraySize > 0, "the inline array must hold at least one entry");

 public:
  using key_type = typename NormalMap::key_type;
  using data_type = typename NormalMap::mapped_type;
  using mapped_type = typename NormalMap::mapped_type;
  using value_type = typename NormalMap::value_type;

  class iterator;
  class const_iterator;

  // Serves both modes: a non-null array_iter_ is a position in the inline array, otherwise
  // map_iter_ holds the position. Even the end of an empty array is non-null, so the modes can't
  // be confused.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = typename NormalMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = value_type*;
    using reference = value_type&;

    iterator() : array_iter_(nullptr) {}
    iterator& operator++() {
      if (array_iter_ != nullptr)
        ++array_iter_;
      else
        ++map_iter_;
      return *this;
    }
    value_type& operator*() const { return array_iter_ ? *array_iter_ : *map_iter_; }
    value_type* operator->() const { return array_iter_ ? array_iter_ : &*map_iter_; }
    // An array position never equals a map position; the map iterators are compared only when both
    // sides have a null array_iter_.
    bool operator==(const iterator& other) const {
      return array_iter_ != nullptr ? array_iter_ == other.array_iter_
                                    : other.array_iter_ == nullptr && map_iter_ == other.map_iter_;
    }
    bool operator!=(const iterator& other) const { return !(*this == other); }

   private:
    friend class small_map;
    friend class const_iterator;
    explicit iterator(value_type* init) : array_iter_(init) {}
    explicit iterator(const typename NormalMap::iterator& init)
        : array_iter_(nullptr), map_iter_(init) {}
    value_type* array_iter_;
    typename NormalMap::iterator map_iter_;
  };

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = typename NormalMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() : array_iter_(nullptr) {}
    // Implicit, so the result of a non-const find or end can be stored as or compared with a
    // const_iterator.
    const_iterator(const iterator& other)
        : array_iter_(other.array_iter_), map_iter_(other.map_iter_) {}
    const_iterator& operator++() {
      if (array_iter_ != nullptr)
        ++array_iter_;
      else
        ++map_iter_;
      return *this;
    }
    const value_type& operator*() const { return array_iter_ ? *array_iter_ : *map_iter_; }
    const value_type* operator->() const { return array_iter_ ? array_iter_ : &*map_iter_; }
    bool operator==(const const_iterator& other) const {
      return array_iter_ != nullptr ? array_iter_ == other.array_iter_
                                    : other.array_iter_ == nullptr && map_iter_ == other.map_iter_;
    }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }

   private:
    friend class small_map;
    explicit const_iterator(const value_type* init) : array_iter_(init) {}
    explicit const_iterator(const typename NormalMap::const_iterator& init)
        : array_iter_(nullptr), map_iter_(init) {}
    const value_type* array_iter_;
    typename NormalMap::const_iterator map_iter_;
  };

  // Starts in array mode with no entry constructed; storage_ stays raw bytes until something is
  // inserted.
  small_map() : size_(0) {}
  small_map(const small_map&) = delete;
  small_map& operator=(const small_map&) = delete;
  ~small_map() { Destroy(); }

  // Scans from the newest slot down in array mode and leaves the lookup to the map otherwise. A
  // miss gives end() of the current mode.
  iterator find(const key_type& key) {
    if (size_ >= 0) {
      for (int i = size_ - 1; i >= 0; --i) {
        if (array()[i].first == key) return iterator(array() + i);
      }
      return end();
    }
    return iterator(map()->find(key));
  }
  const_iterator find(const key_type& key) const {
    if (size_ >= 0) {
      for (int i = size_ - 1; i >= 0; --i) {
        if (array()[i].first == key) return const_iterator(array() + i);
      }
      return end();
    }
    return const_iterator(map()->find(key));
  }

  // Looks the newest entries up first; a miss with a full array converts.
  data_type& operator[](const key_type& key) {
    if (size_ >= 0) {
      for (int i = size_ - 1; i >= 0; --i) {
        if (array()[i].first == key) return array()[i].second;
      }
      // The scan has missed, so the key is new. With kArraySize 4 and size_ 4, the fifth key first
      // moves the four entries out, then the map's own operator[] creates it.
      if (size_ == kArraySize) {
        ConvertToRealMap();
        return (*map())[key];
      }
      // The slot is raw memory, so the pair is constructed in place. size_ grows only afterwards,
      // so a constructor that throws leaves the slot uncounted.
      new (&array()[size_]) value_type(key, data_type());
      return array()[size_++].second;
    }
    return (*map())[key];
  }

  // Keeps an entry that already has the key and returns its position with false; in array mode x
  // is then left untouched.
  std::pair<iterator, bool> insert(value_type&& x) {
    if (size_ >= 0) {
      for (int i = 0; i < size_; ++i) {
        if (array()[i].first == x.first) return std::make_pair(iterator(array() + i), false);
      }
      // A duplicate key has already returned above, so a full array converts only for a new key.
      if (size_ == kArraySize) {
        ConvertToRealMap();
        auto r = map()->insert(std::move(x));
        return std::make_pair(iterator(r.first), r.second);
      }
      new (&array()[size_]) value_type(std::move(x));
      return std::make_pair(iterator(array() + size_++), true);
    }
    auto r = map()->insert(std::move(x));
    return std::make_pair(iterator(r.first), r.second);
  }

  // Array order is insertion order until an erase moves the last entry into a hole; after
  // conversion the order is NormalMap's.
  iterator begin() { return size_ >= 0 ? iterator(array()) : iterator(map()->begin()); }
  const_iterator begin() const {
    return size_ >= 0 ? const_iterator(array()) : const_iterator(map()->begin());
  }
  iterator end() { return size_ >= 0 ? iterator(array() + size_) : iterator(map()->end()); }
  const_iterator end() const {
    return size_ >= 0 ? const_iterator(array() + size_) : const_iterator(map()->end());
  }

  // Also leaves map mode: with the map destroyed, size_ 0 turns storage_ back into an empty inline
  // array.
  void clear() {
    Destroy();
    size_ = 0;
  }

  // Returns the position after the erased entry; in the inline array the last
  // entry moves into the hole, so that is the same position.
  iterator erase(const iterator& position) {
    if (size_ >= 0) {
      // position must refer to a live entry of this map in its present mode; end() is not allowed.
      int i = static_cast<int>(position.array_iter_ - array());
      array()[i].~value_type();
      --size_;
      // Erasing slot 1 of 4 leaves size_ 3, so slot 3 moves into slot 1. The pair is rebuilt, not
      // assigned, because its key is const.
      if (i != size_) {
        new (&array()[i]) value_type(std::move(array()[size_]));
        array()[size_].~value_type();
        return iterator(array() + i);
      }
      return end();
    }
    // Map mode stays even when this removes the last entry.
    return iterator(map()->erase(position.map_iter_));
  }

  size_t erase(const key_type& key) {
    iterator iter = find(key);
    if (iter == end()) return 0;
    erase(iter);
    return 1;
  }

  size_t count(const key_type& key) const { return find(key) == end() ? 0 : 1; }
  size_t size() const { return size_ >= 0 ? static_cast<size_t>(size_) : map()->size(); }
  bool empty() const { return size_ >= 0 ? size_ == 0 : map()->empty(); }
  bool UsingFullMap() const { return size_ < 0; }

 private:
  // launder is needed because storage_ is declared as bytes while the objects in it were made by
  // placement new.
  value_type* array() { return std::launder(reinterpret_cast<value_type*>(storage_)); }
  const value_type* array() const {
    return std::launder(reinterpret_cast<const value_type*>(storage_));
  }
  NormalMap* map() { return std::launder(reinterpret_cast<NormalMap*>(storage_)); }
  const NormalMap* map() const {
    return std::launder(reinterpret_cast<const NormalMap*>(storage_));
  }

  // The array must be full, since the loops run over kArraySize slots without looking at size_.
  void ConvertToRealMap() {
    // Move the inline pairs out, then build the hash map in the same storage.
    alignas(value_type) unsigned char temp[sizeof(value_type) * kArraySize];
    value_type* moved = reinterpret_cast<value_type*>(temp);
    for (int i = 0; i < kArraySize; ++i) {
      // The key is const inside value_type, so this copies the key and moves only the mapped
      // value.
      new (&moved[i]) value_type(std::move(array()[i]));
      array()[i].~value_type();
    }
    size_ = -1;
    // The old pairs must be out and destroyed by now, since the map is built over their bytes.
    NormalMap* m = new (storage_) NormalMap();
    m->max_load_factor(1.0f);
    for (int i = 0; i < kArraySize; ++i) {
      m->insert(std::move(moved[i]));
      moved[i].~value_type();
    }
  }

  // Runs destructors but leaves size_ as it was, so a caller that goes on using the map must reset
  // it, as clear does.
  void Destroy() {
    if (size_ >= 0) {
      for (int i = 0; i < size_; ++i) array()[i].~value_type();
    } else {
      map()->~NormalMap();
    }
  }

  // Takes the larger of the two layouts: 16-byte pairs with kArraySize 4 need 64 bytes, which
  // would also hold a 56-byte map.
  static constexpr size_t kStorageSize = sizeof(value_type) * kArraySize > sizeof(NormalMap)
                                             ? sizeof(value_type) * kArraySize
                                             : sizeof(NormalMap);
  static constexpr size_t kStorageAlign = alignof(value_type) > alignof(NormalMap)
                                              ? alignof(value_type)
                                              : alignof(NormalMap);

  // In array mode, 0 to kArraySize: the number of constructed slots, which are contiguous from
  // slot 0.
  int size_;  // -1 once converted
  alignas(kStorageAlign) unsigned char storage_[kStorageSize];
};

}  // namespace base

#endif  // QUIC_BASE_SMALL_MAP_H_
