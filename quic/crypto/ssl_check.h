// Internal to the facade: raises one of its own argument errors on the thread's
// OpenSSL error queue.
#ifndef QUIC_CRYPTO_SSL_CHECK_H_
#define QUIC_CRYPTO_SSL_CHECK_H_

#include <openssl/err.h>
#include <openssl/evperr.h>

#define QSSL_RAISE(reason) ERR_raise(ERR_LIB_EVP, (reason))

#endif  // QUIC_CRYPTO_SSL_CHECK_H_
