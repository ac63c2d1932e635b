#ifndef SECURITY_DEVICE_SKF_SKF_P12_H_
#define SECURITY_DEVICE_SKF_SKF_P12_H_

// PKCS#12 import into a container: the certificate into the container's
// certificate file, the key split (SM2, RSA) or scrambled (ECC) into its
// records. The file is opened with its password (legacy ciphers too) before
// anything is written.

namespace qzca {

// The top layer's algorithm and size of the PKCS#12's key; 0, or 0x0D000061
// when it does not parse, the password is wrong or the key is of another kind.
int XQ_Skf_Decode_P12Cer(const unsigned char* der, int len, const char* password, int* alg,
                         int* bits);
// 0 without looking further when the file cannot be opened.
int XQ_Skf_Decode_P12CerPath(const char* path, const char* password, int* alg, int* bits);
// Into an existing container under its PIN.
int XQ_Skf_Import_P12Cer(const unsigned char* der, int len, const char* password,
                         const char* name, const char* pin);
int XQ_Skf_Import_P12CerPath(const char* p12Path, const char* password, const char* name,
                             const char* pin);
// The device layer's import: the arguments and the PKCS#12 checked first, then
// the container made anew.
int Internal_ImportP12InNewContainer(const unsigned char* der, int len, const char* password,
                                     const char* name, const char* pin);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_P12_H_
