// The crypto library's memory hooks, installed before its first allocation,
// so that a test can make one of its later allocations fail.
#pragma once

namespace qzca::testing {

// False when the crypto library had allocated before the hooks could be set.
bool cryptoMemoryHooked();
// The nth later allocation of the crypto library on the calling thread
// (1 = the next one) fails; 0 disarms.
void failCryptoAllocation(int nth);

}  // namespace qzca::testing
