#ifndef SECURITY_DEVICE_SKF_SKF_CERT_FILES_H_
#define SECURITY_DEVICE_SKF_SKF_CERT_FILES_H_

// A container's certificate (name + ".CERT1", label "signCert", DER) and its
// certificate request (name + ".CSR", label "pubCsr", text) as data files of
// the store. An alias of a trust anchor takes the place of a container name.

#include <string>

namespace qzca {

inline constexpr int kCertFileNameCapacity = 256;

// name + suffix as every operation forms a file name of a container or alias:
// in a buffer of kCertFileNameCapacity bytes, a longer one cut there.
std::string Internal_DataFileName(const char* name, const char* suffix);

int XQ_Skf_Import_Certificate(const char* name, const unsigned char* der, int len);
int XQ_Skf_Export_Certificate(const char* name, unsigned char* out, int* outLen);
int XQ_Skf_Delete_Certificate(const char* name);
int XQ_Skf_Import_CSR(const char* name, const unsigned char* data, int len);
int XQ_Skf_Export_CSR(const char* name, unsigned char* out, int* outLen);
int XQ_Skf_Delete_CSR(const char* name);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_CERT_FILES_H_
