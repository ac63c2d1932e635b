#ifndef SECURITY_CRYPTO_PKCS5_PADDING_H_
#define SECURITY_CRYPTO_PKCS5_PADDING_H_

// PKCS#5 block padding: each pad byte holds the pad length, 1 to the block
// size; a whole number of blocks gets a full block of padding. Results: 0, or
// 0x01B00001 (length not a multiple of the block), 0x01B00002 (bad padding),
// 0x01B00003 (missing input).

namespace qzca {

// Reports in *wholeLen the bytes of inLen that fill whole blocks and writes the
// last partial block, padded, to lastBlock (blockSize bytes).
int pkcs5_padding(int blockSize, const unsigned char* in, int inLen, unsigned char* lastBlock,
                  int* wholeLen);
// Sets *plainLen to dataLen less the padding after checking every pad byte.
int pkcs5_unpadding(int blockSize, const unsigned char* data, int dataLen, int* plainLen);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_PKCS5_PADDING_H_
