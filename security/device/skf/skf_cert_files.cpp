/*
 * Stores, reads and deletes certificates and certificate requests as data files, telling the two
 * apart by suffix and leaving their bytes uninterpreted. Each operation refuses a null or empty
 * name, forms the file name through FileName and returns the status of the store's file function
 * unchanged. The exported functions at the end only add the exception barrier of exportedCall.
 */
#include "security/device/skf/skf_cert_files.h"

#include <cstdio>

#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_store.h"

namespace qzca {

namespace {

// Every operation forms the file name the same way (cut at the same length),
// so what one stores the others find.
struct FileName {
  // snprintf terminates even a cut name, so at most 255 characters are kept. "abc" with ".CERT1"
  // gives "abc.CERT1". A name of up to 249 characters keeps that suffix whole, which covers the
  // 190 characters XQ_Skf_GetContainerName produces.
  FileName(const char* name, const char* suffix) {
    std::snprintf(text, sizeof text, "%s%s", name ? name : "", suffix);
  }
  char text[kCertFileNameCapacity];
};

constexpr char kCertSuffix[] = ".CERT1";
constexpr char kCsrSuffix[] = ".CSR";

}  // namespace

std::string Internal_DataFileName(const char* name, const char* suffix) {
  // The returned string copies the text before the temporary FileName is destroyed.
  return FileName(name, suffix).text;
}

int XQ_Skf_Import_Certificate(const char* name, const unsigned char* der, int len) {
  // Without this check an empty name would address a file called just ".CERT1".
  if (!name || !*name) return QZCA_INVALID_ARG;
  // The temporary FileName lives until the call returns, so the pointer into it stays valid
  // throughout.
  return XQ_Skf_WriteFile(FileName(name, kCertSuffix).text, "signCert", der, len);
}

int XQ_Skf_Export_Certificate(const char* name, unsigned char* out, int* outLen) {
  if (!name || !*name) return QZCA_INVALID_ARG;
  return XQ_Skf_ReadFile(FileName(name, kCertSuffix).text, nullptr, out, outLen);
}

int XQ_Skf_Delete_Certificate(const char* name) {
  if (!name || !*name) return QZCA_INVALID_ARG;
  return XQ_Skf_DeleteFile(FileName(name, kCertSuffix).text);
}

int XQ_Skf_Import_CSR(const char* name, const unsigned char* data, int len) {
  if (!name || !*name) return QZCA_INVALID_ARG;
  return XQ_Skf_WriteFile(FileName(name, kCsrSuffix).text, "pubCsr", data, len);
}

int XQ_Skf_Export_CSR(const char* name, unsigned char* out, int* outLen) {
  if (!name || !*name) return QZCA_INVALID_ARG;
  // The null label argument means the caller gets the request's bytes without the stored "pubCsr".
  return XQ_Skf_ReadFile(FileName(name, kCsrSuffix).text, nullptr, out, outLen);
}

int XQ_Skf_Delete_CSR(const char* name) {
  if (!name || !*name) return QZCA_INVALID_ARG;
  return XQ_Skf_DeleteFile(FileName(name, kCsrSuffix).text);
}

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_Sof_Import_Certificate(const char* name, const unsigned char* der, int len) {
  return exportedCall([&]() -> int { return XQ_Skf_Import_Certificate(name, der, len); });
}
int XQ_Sof_Export_Certificate(const char* name, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int { return XQ_Skf_Export_Certificate(name, out, outLen); });
}
int XQ_Sof_Delete_Certificate(const char* name) {
  return exportedCall([&]() -> int { return XQ_Skf_Delete_Certificate(name); });
}
int XQ_Sof_Import_CSR(const char* name, const unsigned char* data, int len) {
  return exportedCall([&]() -> int { return XQ_Skf_Import_CSR(name, data, len); });
}
int XQ_Sof_Export_CSR(const char* name, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int { return XQ_Skf_Export_CSR(name, out, outLen); });
}
int XQ_Sof_Delete_CSR(const char* name) {
  return exportedCall([&]() -> int { return XQ_Skf_Delete_CSR(name); });
}

}  // extern "C"
