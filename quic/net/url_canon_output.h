// Growable output buffers of the IP literal canonicaliser.
#ifndef QUIC_NET_URL_CANON_OUTPUT_H_
#define QUIC_NET_URL_CANON_OUTPUT_H_

#include <string>

namespace url {

template <typename T>
class CanonOutputT {
 public:
  CanonOutputT() : buffer_(nullptr), buffer_len_(0), cur_len_(0) {}
  virtual ~CanonOutputT() = default;
  CanonOutputT(const CanonOutputT&) = delete;
  CanonOutputT& operator=(const CanonOutputT&) = delete;

  virtual void Resize(int sz) = 0;

  int length() const { return cur_len_; }
  int capacity() const { return buffer_len_; }
  const T* data() const { return buffer_; }
  T at(int offset) const { return buffer_[offset]; }

  // A full buffer grows to twice its capacity (32 from empty); past 1 GiB
  // characters the character is dropped instead.
  void push_back(T ch) {
    if (cur_len_ < buffer_len_) {
      buffer_[cur_len_++] = ch;
      return;
    }
    if (!Grow()) return;
    buffer_[cur_len_++] = ch;
  }

  void Append(const T* str, int str_len) {
    for (int i = 0; i < str_len; ++i) push_back(str[i]);
  }

 protected:
  bool Grow() {
    if (buffer_len_ > 1073741823) return false;
    Resize(buffer_len_ == 0 ? 32 : buffer_len_ * 2);
    return cur_len_ < buffer_len_;
  }

  T* buffer_;
  int buffer_len_;
  int cur_len_;
};

// Appends after the string's current content; Complete cuts it to what was written.
class StdStringCanonOutput : public CanonOutputT<char> {
 public:
  explicit StdStringCanonOutput(std::string* str) : str_(str) {
    cur_len_ = static_cast<int>(str_->size());
    str_->resize(str_->capacity());
    buffer_ = str_->empty() ? nullptr : &(*str_)[0];
    buffer_len_ = static_cast<int>(str_->size());
  }
  void Complete() {
    str_->resize(static_cast<size_t>(cur_len_));
    buffer_len_ = cur_len_;
  }
  void Resize(int sz) override {
    str_->resize(static_cast<size_t>(sz));
    buffer_ = str_->empty() ? nullptr : &(*str_)[0];
    buffer_len_ = sz;
  }

 private:
  std::string* str_;
};

}  // namespace url

#endif  // QUIC_NET_URL_CANON_OUTPUT_H_
