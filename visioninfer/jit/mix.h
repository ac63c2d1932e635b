#pragma once
// Float kernels composed of other kernels of the library: each pass is the
// kernel the lookup chooses for its length on the calling thread, so a
// composed kernel runs library-backed or reference code underneath.

#include "visioninfer/jit/kernel_base.h"

namespace varsok::lite::jit::more::mix {

using UnaryFunc = void (*)(const float*, float*, int);

// The calling thread's activation of length d for one of the four kinds a
// recurrent record may name; any other kind throws std::exception.
UnaryFunc getActFunc(KernelType type, int d);

void VSigmoid(const float* x, float* y, int n);
void VTanh(const float* x, float* y, int n);
void Softmax(const float* x, float* y, int n, int bs, int remain);
void LSTMCtHt(lstm_t* step, const lstm_attr_s* attr);
void LSTMC1H1(lstm_t* step, const lstm_attr_s* attr);
void GRUH1(gru_t* step, const rnn_attr_s* attr);
void GRUHtPart1(gru_t* step, const rnn_attr_s* attr);
void GRUHtPart2(gru_t* step, const rnn_attr_s* attr);

}  // namespace varsok::lite::jit::more::mix
