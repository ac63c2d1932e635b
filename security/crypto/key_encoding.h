#ifndef SECURITY_CRYPTO_KEY_ENCODING_H_
#define SECURITY_CRYPTO_KEY_ENCODING_H_

// DER forms in which the device hands out keys and signatures and reads them
// back: SubjectPublicKeyInfo of SM2 (id-ecPublicKey with the SM2 curve, a
// 65-byte point) and of RSA (rsaEncryption, NULL, RSAPublicKey), the SM2
// signature SEQUENCE { r, s }, a certificate's public key and an uncompressed
// point made from a compressed one.
//
// Every output takes its capacity in *outLen (or the named length) and gets the
// written length back; a capacity below the encoding gives 0x0D000020 with
// the needed size written back, and nothing is written.

namespace qzca {

inline constexpr int kSm2PublicKeyDerLength = 91;

int der_sm2_encode_PubKey(const unsigned char* x, int xLen, const unsigned char* y, int yLen,
                          unsigned char* out, int* outLen);
// Accepts the DER or a bare 65-byte point; X and Y need 32 bytes each.
// 0x0D000061 when the point is not 65 bytes.
int der_sm2_decode_PubKey(const unsigned char* der, int derLen, unsigned char* x, int* xLen,
                          unsigned char* y, int* yLen);
int der_rsa_encode_PubKey(const unsigned char* n, int nLen, const unsigned char* e, int eLen,
                          unsigned char* out, int* outLen);
// Accepts a SubjectPublicKeyInfo or a bare RSAPublicKey; n and e come out
// big-endian without leading zeros, *nLen and *eLen are their capacities.
// 0x0D000061 when neither parses; 0x0D000020 when a capacity is too small.
int der_rsa_decode_PubKey(const unsigned char* der, int derLen, unsigned char* n, int* nLen,
                          unsigned char* e, int* eLen);
int der_sm2_encode_Signature(const unsigned char* r, int rLen, const unsigned char* s, int sLen,
                             unsigned char* out, int* outLen);
// r and s need 32 bytes each; outputs are untouched when the DER does not
// parse, which gives 0x0D000061.
int der_sm2_decode_Signature(const unsigned char* der, int derLen, unsigned char* r, int* rLen,
                             unsigned char* s, int* sLen);
// The certificate's public key in its own encoding (the point octets for EC
// keys, RSAPublicKey for RSA); 0x0D000061 when the certificate does not parse.
int der_ecc_decode_PubKeyCert(const unsigned char* cert, int certLen, unsigned char* out,
                              int* outLen);
// 0x04 ‖ X ‖ Y on the curve (an OpenSSL NID) from X and Y's parity: 1 (with
// *outLen 0 when the output is too small); -1 for an absent X or unknown
// curve; 0 when X is not on the curve.
int uncompressed_coordinates_publickey(int curveNid, const unsigned char* x, int xLen,
                                       int parity, unsigned char* out, int* outLen);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_KEY_ENCODING_H_
