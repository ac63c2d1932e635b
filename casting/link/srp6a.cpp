#include "casting/link/srp6a.h"

#include <mbedtls/sha1.h>
#include <sodium.h>
#include <tommath.h>

#include <algorithm>
#include <stdexcept>

namespace casting::srp {

namespace {

class Big {
 public:
  Big() {
    if (mp_init(&v_) != MP_OKAY) throw std::bad_alloc();
  }
  explicit Big(const Bytes& b) : Big() {
    if (!b.empty() && mp_from_ubin(&v_, b.data(), b.size()) != MP_OKAY) throw std::bad_alloc();
  }
  ~Big() { mp_clear(&v_); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mp_int* p() { return &v_; }
  const mp_int* p() const { return &v_; }
  Bytes bytes() const {
    Bytes out(mp_ubin_size(&v_));
    size_t written = 0;
    if (!out.empty() && mp_to_ubin(&v_, out.data(), out.size(), &written) != MP_OKAY)
      throw std::bad_alloc();
    out.resize(written);
    return out;
  }

 private:
  mp_int v_;
};

void check(mp_err e) {
  if (e != MP_OKAY) throw std::runtime_error("big number operation failed");
}

Bytes pad(const Bytes& value, size_t size) {
  if (value.size() >= size) return value;
  Bytes out(size - value.size(), 0);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

Bytes cat(std::initializer_list<const Bytes*> parts) {
  Bytes out;
  for (auto* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

}  // namespace

Bytes sha1(const Bytes& data) {
  Bytes out(20);
  mbedtls_sha1_ret(data.data(), data.size(), out.data());
  return out;
}

Bytes fromHex(const std::string& hex) {
  Bytes out;
  int hi = -1;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      continue;
    if (hi < 0) {
      hi = d;
    } else {
      out.push_back(static_cast<uint8_t>(hi << 4 | d));
      hi = -1;
    }
  }
  return out;
}

std::string toHex(const Bytes& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

const Group& group2048() {
  static const Group g{
      fromHex("AC6BDB41 324A9A9B F166DE5E 1389582F AF72B665 1987EE07 FC319294 3DB56050"
              "A37329CB B4A099ED 8193E075 7767A13D D52312AB 4B03310D CD7F48A9 DA04FD50"
              "E8083969 EDB767B0 CF609517 9A163AB3 661A05FB D5FAAAE8 2918A996 2F0B93B8"
              "55F97993 EC975EEA A80D740A DBF4FF74 7359D041 D5C33EA7 1D281E44 6B14773B"
              "CA97B43A 23FB8016 76BD207A 436C6481 F1D2B907 8717461A 5B9D32E6 88F87748"
              "544523B5 24B0D57D 5EA77A27 75D2ECFA 032CFBDB F52FB378 61602790 04E57AE6"
              "AF874E73 03CE5329 9CCC041C 7BC308D8 2A5698F3 A8D0C382 71AE35F8 E9DBFBB6"
              "94B5C803 D89F7AE4 35DE236D 525F5475 9B65E372 FCD68EF2 0FA7111F 9E4AFF73"),
      Bytes{2}};
  return g;
}

const Group& group1024() {
  static const Group g{
      fromHex("EEAF0AB9 ADB38DD6 9C33F80A FA8FC5E8 60726187 75FF3C0B 9EA2314C 9C256576"
              "D674DF74 96EA81D3 383B4813 D692C6E0 E0D5D8E2 50B98BE4 8E495C1D 6089DAD1"
              "5DC7D7B4 6154D6B6 CE8EF4AD 69B15D49 82559B29 7BCF1885 C529F566 660E57EC"
              "68EDBC3C 05726CC0 2FD4CBF4 976EAA9A FD5138FE 8376435B 9FC61D2F C0EB06E3"),
      Bytes{2}};
  return g;
}

Bytes computeK(const Group& group) {
  Bytes padded = pad(group.g, group.N.size());
  return sha1(cat({&group.N, &padded}));
}

Bytes computeU(const Group& group, const Bytes& A, const Bytes& B) {
  Bytes a = pad(A, group.N.size()), b = pad(B, group.N.size());
  return sha1(cat({&a, &b}));
}

Bytes computeX(const Bytes& salt, const std::string& user, const std::string& password) {
  std::string up = user + ":" + password;
  Bytes inner = sha1(Bytes(up.begin(), up.end()));
  return sha1(cat({&salt, &inner}));
}

Bytes computeVerifier(const Group& group, const Bytes& x) {
  Big g(group.g), X(x), N(group.N), v;
  check(mp_exptmod(g.p(), X.p(), N.p(), v.p()));
  return v.bytes();
}

Bytes computePublicA(const Group& group, const Bytes& a) { return computeVerifier(group, a); }

Bytes computePublicB(const Group& group, const Bytes& v, const Bytes& b) {
  Big g(group.g), N(group.N), V(v), B_(b), k(computeK(group)), kv, gb, B;
  check(mp_mulmod(k.p(), V.p(), N.p(), kv.p()));
  check(mp_exptmod(g.p(), B_.p(), N.p(), gb.p()));
  check(mp_addmod(kv.p(), gb.p(), N.p(), B.p()));
  return B.bytes();
}

Bytes clientPremaster(const Group& group, const Bytes& Bb, const Bytes& x, const Bytes& a,
                      const Bytes& u) {
  Big N(group.N), g(group.g), B(Bb), X(x), A_(a), U(u), k(computeK(group));
  Big gx, kgx, base, ux, exp, S;
  check(mp_exptmod(g.p(), X.p(), N.p(), gx.p()));
  check(mp_mulmod(k.p(), gx.p(), N.p(), kgx.p()));
  check(mp_submod(B.p(), kgx.p(), N.p(), base.p()));
  check(mp_mul(U.p(), X.p(), ux.p()));
  check(mp_add(A_.p(), ux.p(), exp.p()));
  check(mp_exptmod(base.p(), exp.p(), N.p(), S.p()));
  return S.bytes();
}

Bytes serverPremaster(const Group& group, const Bytes& Ab, const Bytes& v, const Bytes& u,
                      const Bytes& b) {
  Big N(group.N), A(Ab), V(v), U(u), B_(b), vu, base, S;
  check(mp_exptmod(V.p(), U.p(), N.p(), vu.p()));
  check(mp_mulmod(A.p(), vu.p(), N.p(), base.p()));
  check(mp_exptmod(base.p(), B_.p(), N.p(), S.p()));
  return S.bytes();
}

Bytes interleaveKey(const Bytes& S) {
  size_t start = 0;
  while (start < S.size() && S[start] == 0) ++start;
  if ((S.size() - start) % 2 == 1) ++start;
  Bytes even, odd;
  for (size_t i = start; i < S.size(); ++i) ((i - start) % 2 == 0 ? even : odd).push_back(S[i]);
  Bytes G = sha1(even), H = sha1(odd);
  Bytes K;
  for (size_t i = 0; i < 20; ++i) {
    K.push_back(G[i]);
    K.push_back(H[i]);
  }
  return K;
}

Bytes proofM1(const Group& group, const std::string& user, const Bytes& salt, const Bytes& A,
              const Bytes& B, const Bytes& K) {
  Bytes hN = sha1(group.N), hg = sha1(group.g);
  Bytes x(20);
  for (size_t i = 0; i < 20; ++i) x[i] = hN[i] ^ hg[i];
  Bytes hI = sha1(Bytes(user.begin(), user.end()));
  return sha1(cat({&x, &hI, &salt, &A, &B, &K}));
}

Bytes proofM2(const Bytes& A, const Bytes& M1, const Bytes& K) { return sha1(cat({&A, &M1, &K})); }

bool unsafePublicValue(const Group& group, const Bytes& value) {
  Big v(value), N(group.N), r;
  check(mp_mod(v.p(), N.p(), r.p()));
  return mp_iszero(r.p());
}

bool Client::setUsername(const std::string& user) {
  if (user.empty()) return false;
  user_ = user;
  return true;
}

bool Client::setParams(const Group& group, const Bytes& salt) {
  if (group.N.empty() || group.g.empty()) return false;
  group_ = group;
  salt_ = salt;
  return true;
}

bool Client::setPassword(const std::string& password) {
  password_ = password;
  return true;
}

std::optional<Bytes> Client::genPub(std::optional<Bytes> a) {
  if (!group_) return std::nullopt;
  if (a) {
    a_ = *a;
  } else {
    a_.assign(32, 0);
    randombytes_buf(a_.data(), a_.size());
  }
  A_ = computePublicA(*group_, a_);
  return A_;
}

bool Client::computeKey(const Bytes& B) {
  if (!group_ || !user_ || !password_ || A_.empty()) return false;
  if (unsafePublicValue(*group_, B)) return false;
  Bytes u = computeU(*group_, A_, B);
  if (std::all_of(u.begin(), u.end(), [](uint8_t c) { return c == 0; })) return false;
  Bytes x = computeX(salt_, *user_, *password_);
  B_ = B;
  K_ = interleaveKey(clientPremaster(*group_, B, x, a_, u));
  sodium_memzero(x.data(), x.size());
  return true;
}

std::optional<Bytes> Client::respond() {
  if (K_.empty()) return std::nullopt;
  M1_ = proofM1(*group_, *user_, salt_, A_, B_, K_);
  return M1_;
}

bool Client::verify(const Bytes& M2) const {
  if (M1_.empty()) return false;
  Bytes expected = proofM2(A_, M1_, K_);
  return M2.size() == expected.size() && sodium_memcmp(M2.data(), expected.data(), M2.size()) == 0;
}

}  // namespace casting::srp
