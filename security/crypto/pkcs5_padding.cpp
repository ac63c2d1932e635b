/*
 * Splits a message into whole blocks plus one padded final block, and finds the plain length of
 * padded data again. The padding side copies just the tail, so the caller processes the first
 * *wholeLen bytes from its own buffer and lastBlock after them.
 */
#include "security/crypto/pkcs5_padding.h"

#include <cstring>

#include "security/qzca_codes.h"

namespace qzca {

int pkcs5_padding(int blockSize, const unsigned char* in, int inLen, unsigned char* lastBlock,
                  int* wholeLen) {
  if (!in || inLen < 0 || !lastBlock || !wholeLen) return QZCA_PAD_MISSING;
  // The pad length is stored in one byte, which limits the block size to 255.
  if (blockSize <= 0 || blockSize > 255) return QZCA_PAD_LENGTH;
  // For blocks of 16, 20 bytes give *wholeLen 16 and a last block of 4 data bytes and twelve bytes
  // of 12. 16 bytes give a last block of sixteen bytes of 16.
  const int rest = inLen % blockSize;
  *wholeLen = inLen - rest;
  std::memcpy(lastBlock, in + *wholeLen, static_cast<size_t>(rest));
  std::memset(lastBlock + rest, blockSize - rest, static_cast<size_t>(blockSize - rest));
  return 0;
}

int pkcs5_unpadding(int blockSize, const unsigned char* data, int dataLen, int* plainLen) {
  if (!data || !plainLen || dataLen <= 0) return QZCA_PAD_MISSING;
  if (blockSize <= 0 || blockSize > 255 || dataLen % blockSize)
    return QZCA_PAD_LENGTH;
  const int v = data[dataLen - 1];
  // dataLen is a positive multiple of blockSize, so a v within the block also keeps dataLen - v
  // from going negative. Data that is all padding gives the plain length 0.
  if (v < 1 || v > blockSize) return QZCA_PAD_BAD;
  for (int i = dataLen - v; i < dataLen - 1; ++i)
    if (data[i] != v) return QZCA_PAD_BAD;
  *plainLen = dataLen - v;
  return 0;
}

}  // namespace qzca
