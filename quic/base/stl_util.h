#ifndef QUIC_BASE_STL_UTIL_H_
#define QUIC_BASE_STL_UTIL_H_

namespace base {

// Empties a container and releases its memory.
template <class T>
void STLClearObject(T* obj) {
  T tmp;
  tmp.swap(*obj);
  obj->reserve(0);
}

}  // namespace base

#endif  // QUIC_BASE_STL_UTIL_H_
