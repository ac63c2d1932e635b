#ifndef SECURITY_DEVICE_SKF_SKF_P12_H_
#define SECURITY_DEVICE_SKF_SKF_P12_H_

// PKCS#12 import into a container: the certificate into the container's
// certificate file, then the key split (SM2, RSA) or scrambled (ECC) into its
// records. The file is opened with its password (legacy ciphers too).

namespace qzca {

// The top layer's algorithm and size of the PKCS#12's key; 0, or 0x0D000061
// when it does not parse, the password is wrong or the key is of another kind.
int XQ_Skf_Decode_P12Cer(const unsigned char* der, int len, const char* password, int* alg,
                         int* bits);
// 0 without looking further when the file cannot be opened.
int XQ_Skf_Decode_P12CerPath(const char* path, const char* password, int* alg, int* bits);
// Into an existing container under its PIN (the device layer makes it anew
// first): 0x0D000006 for an empty file, path or password, the PIN check, the
// inspection's failure, then the certificate's and the key's.
int XQ_Skf_Import_P12Cer(const unsigned char* der, int len, const char* password,
                         const char* name, const char* pin);
int XQ_Skf_Import_P12CerPath(const char* p12Path, const char* password, const char* name,
                             const char* pin);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_P12_H_
