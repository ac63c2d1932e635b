#pragma once
// SRP-6a over libtommath with SHA-1, as RFC 5054 (k, u, x, the groups) and
// RFC 2945 (the interleaved 40-byte session key K and the proofs M1, M2)
// give it. Big numbers travel as unsigned big-endian bytes without leading
// zeros; k and u pad their inputs to the size of N.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace casting::srp {

using Bytes = std::vector<uint8_t>;

struct Group {
  Bytes N;
  Bytes g;
};
// RFC 5054 Appendix A: the 2048-bit group (the link's) and the 1024-bit one
// (its test vectors).
const Group& group2048();
const Group& group1024();

Bytes sha1(const Bytes& data);
Bytes fromHex(const std::string& hex);  // spaces ignored
std::string toHex(const Bytes& bytes);  // upper case

// The computations, public so the box and the vectors can use them.
Bytes computeK(const Group& group);                                  // k = H(N | PAD(g))
Bytes computeU(const Group& group, const Bytes& A, const Bytes& B);  // u = H(PAD(A) | PAD(B))
Bytes computeX(const Bytes& salt, const std::string& user, const std::string& password);
Bytes computeVerifier(const Group& group, const Bytes& x);                 // v = g^x
Bytes computePublicA(const Group& group, const Bytes& a);                  // A = g^a
Bytes computePublicB(const Group& group, const Bytes& v, const Bytes& b);  // B = kv + g^b
// Client: S = (B - k g^x)^(a + u x); server: S = (A v^u)^b.
Bytes clientPremaster(const Group& group, const Bytes& B, const Bytes& x, const Bytes& a,
                      const Bytes& u);
Bytes serverPremaster(const Group& group, const Bytes& A, const Bytes& v, const Bytes& u,
                      const Bytes& b);
Bytes interleaveKey(const Bytes& S);  // RFC 2945 SHA_Interleave, 40 bytes
Bytes proofM1(const Group& group, const std::string& user, const Bytes& salt, const Bytes& A,
              const Bytes& B, const Bytes& K);
Bytes proofM2(const Bytes& A, const Bytes& M1, const Bytes& K);
// A peer's public value that SRP must refuse: a multiple of N.
bool unsafePublicValue(const Group& group, const Bytes& value);

// The client side of one exchange, step by step.
class Client {
 public:
  bool setUsername(const std::string& user);
  bool setParams(const Group& group, const Bytes& salt);
  bool setPassword(const std::string& password);
  // Makes a and A; `a` may be given (tests), else it is 32 random bytes.
  std::optional<Bytes> genPub(std::optional<Bytes> a = std::nullopt);
  // Computes the session key from the box's B; false for an unsafe B.
  bool computeKey(const Bytes& B);
  std::optional<Bytes> respond();  // M1
  bool verify(const Bytes& M2) const;

  const Bytes& A() const { return A_; }
  const Bytes& K() const { return K_; }

 private:
  std::optional<std::string> user_;
  std::optional<std::string> password_;
  std::optional<Group> group_;
  Bytes salt_, a_, A_, B_, K_, M1_;
};

}  // namespace casting::srp
