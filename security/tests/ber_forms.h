#pragma once

// Encodings of a DER SEQUENCE that BER readers take as the same value but that are no DER
// (X.690 8.1 and 10.1): they must be refused wherever only DER is a valid input.

#include <string>
#include <utility>
#include <vector>

#include "security/tests/cli_reference.h"

namespace qzca::testing {

// Each form with a name. The SEQUENCE with its tag in primitive form (0x10 instead of 0x30),
// and, when the DER length takes the two-byte long form (256 or more content bytes), the same
// content with an indefinite length and an end-of-contents mark: both as long as the DER.
inline std::vector<std::pair<std::string, Bytes>> nonDerFormsOfSequence(const Bytes& der) {
  std::vector<std::pair<std::string, Bytes>> forms;
  if (der.size() < 2 || der[0] != 0x30) return forms;
  Bytes primitive = der;
  primitive[0] = 0x10;
  forms.emplace_back("primitive tag", primitive);
  if (der.size() >= 4 && der[1] == 0x82) {
    Bytes indefinite = {0x30, 0x80};
    indefinite.insert(indefinite.end(), der.begin() + 4, der.end());
    indefinite.insert(indefinite.end(), {0x00, 0x00});
    forms.emplace_back("indefinite length", indefinite);
  }
  return forms;
}

}  // namespace qzca::testing
