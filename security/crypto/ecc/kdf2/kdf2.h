#ifndef SECURITY_CRYPTO_ECC_KDF2_KDF2_H_
#define SECURITY_CRYPTO_ECC_KDF2_KDF2_H_

// Key derivation over twelve digests (OpenSSL NIDs 4 MD5, 64 SHA-1, 95 MDC-2,
// 117 RIPEMD-160, 672 SHA-256, 673 SHA-384, 674 SHA-512, 675 SHA-224, 804
// Whirlpool, 1056 BLAKE2b-512, 1057 BLAKE2s-256, 1143 SM3): the ANSI X9.63
// KDF of SEC 1 without shared info, and HashBytes of IBCS #1 (RFC 5091). The
// wrappers have the form of OpenSSL's ECDH key-derivation callback; the
// requested length is read, never written. MDC-2 and Whirlpool come from
// OpenSSL's legacy provider, loaded beside the default one on first use.

#include <openssl/evp.h>

#include <cstddef>

namespace qzca {

using KdfFunction = void* (*)(const void* in, size_t inLen, void* out, size_t* outLen);

// The output pointer, or null when a digest step fails (an error is pushed).
void* x963_kdf(const EVP_MD* md, const void* z, size_t zLen, void* out, size_t* outLen);
void* ibcs_kdf(const EVP_MD* md, const void* in, size_t inLen, void* out, size_t* outLen);

void* x963_md5kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_sha1kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_mdc2kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_ripemd160kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_sha256kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_sha384kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_sha512kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_sha224kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_whirlpoolkdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_blake2b512kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_blake2s256kdf(const void* z, size_t zLen, void* out, size_t* outLen);
void* x963_sm3kdf(const void* z, size_t zLen, void* out, size_t* outLen);

void* ibcs_md5kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_sha1kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_mdc2kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_ripemd160kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_sha256kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_sha384kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_sha512kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_sha224kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_whirlpoolkdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_blake2b512kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_blake2s256kdf(const void* in, size_t inLen, void* out, size_t* outLen);
void* ibcs_sm3kdf(const void* in, size_t inLen, void* out, size_t* outLen);

// The wrapper of a digest NID; null outside the table.
KdfFunction KDF_get_x9_63(int digestNid);
KdfFunction KDF_get_ibcs(int digestNid);

// Registers "ibcs_kdf", "x963_kdf" and "digest failure" under library 53; 1.
int ERR_load_KDF2_strings();

}  // namespace qzca

#endif  // SECURITY_CRYPTO_ECC_KDF2_KDF2_H_
