// Cipher texts and encodings from outside: Base64 text, padded blocks and
// scrambled or sealed values must be refused or decoded, never overrun.

#include <cstddef>
#include <cstdint>
#include <openssl/obj_mac.h>

#include <cstring>
#include <vector>

#include "security/crypto/ecc/ecies/ecies.h"
#include "security/crypto/ecc/ecies/ecies_gcm.h"
#include "security/crypto/ecc_key.h"
#include "security/crypto/pkcs5_padding.h"
#include "security/crypto/sm2_split.h"
#include "security/crypto/symm_cipher.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_store.h"

using namespace qzca;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const int n = static_cast<int>(size);
  const char* text = reinterpret_cast<const char*>(data);

  std::vector<unsigned char> decoded(size + 1);
  int decodedLen = static_cast<int>(decoded.size());
  if (XQ_Base64_Decode(text, n, decoded.data(), &decodedLen) == 0) {
    if (decodedLen < 0 || decodedLen > static_cast<int>(decoded.size())) __builtin_trap();
    // What decodes encodes back to a text that decodes to the same bytes.
    std::vector<char> again(4 * (decoded.size() / 3 + 2));
    int againLen = static_cast<int>(again.size());
    if (decodedLen > 0 &&
        XQ_Base64_Encode(decoded.data(), decodedLen, again.data(), &againLen) == 0) {
      std::vector<unsigned char> back(again.size());
      int backLen = static_cast<int>(back.size());
      if (XQ_Base64_Decode(again.data(), againLen, back.data(), &backLen) != 0 ||
          backLen != decodedLen || std::memcmp(back.data(), decoded.data(), backLen) != 0)
        __builtin_trap();
    }
  }

  int plainLen = -1;
  if (size > 0 && pkcs5_unpadding(16, data, n, &plainLen) == 0 && (plainLen < 0 || plainLen > n))
    __builtin_trap();

  static const unsigned char key[32] = {1, 2, 3};
  std::vector<unsigned char> out(size + 1);
  int outLen = static_cast<int>(out.size());
  if (size > 0) UndoDataConfusion(key, 32, data, n, out.data(), &outLen);
  outLen = static_cast<int>(out.size());
  if (size > 0) AES_GCM_DECRYPT(key, data, n, out.data(), &outLen);
  outLen = static_cast<int>(out.size()) + 16;
  std::vector<unsigned char> padded(size + 16);
  if (size > 0)
    symm_compute(SYMM_SM4_CBC, key, 16, key, 0, data, n, padded.data(), &outLen);
  // SM2 cipher texts: C1 from the input must be refused when off the curve.
  static const unsigned char d1[32] = {7}, d2[32] = {0, 9};
  outLen = static_cast<int>(out.size());
  const int r = sm2_SplitDecrypt(data, n, d1, 32, d2, 32, out.data(), &outLen);
  if (r == 1 && outLen != n - kSm2CipherOverhead) __builtin_trap();
  // The ECDH and GCM layout: the point length and the point come from the input.
  static const std::vector<unsigned char> priv = [] {
    unsigned char pub[200], key[300];
    int pubLen = sizeof pub, keyLen = sizeof key;
    if (ecc_keygen(NID_X9_62_prime256v1, pub, &pubLen, key, &keyLen) != 1) __builtin_trap();
    return std::vector<unsigned char>(key, key + keyLen);
  }();
  // Both decryptions parse the key first, which is slow: only inputs that can
  // be their layout (a length beginning with 0, a DER SEQUENCE) reach them.
  outLen = static_cast<int>(out.size());
  if (size > 0 && data[0] == 0 &&
      ecies_decrypt(priv.data(), static_cast<int>(priv.size()), data, n, out.data(), &outLen) == 1 &&
      outLen > n)
    __builtin_trap();
  // SEC 1 values: DER, the point and the tag come from the input.
  outLen = static_cast<int>(out.size());
  if (size > 0 && data[0] == 0x30 &&
      ecc_decrypt(data, n, priv.data(), static_cast<int>(priv.size()), out.data(), &outLen) == 1 &&
      outLen > n)
    __builtin_trap();
  return 0;
}
