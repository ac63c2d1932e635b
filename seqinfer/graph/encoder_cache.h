// What the transformer and punctuation drivers share: feeding the encoder's
// inputs with its operators resized before the data lands, and the cache of
// every chunk's encoder output of the current utterance.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/graph/graph.h"

namespace zur_eredi::mobile {

// Each of the three reports as `source`: the driver that callers' logs know.

// Shapes the named inputs (context rows added), resizes the encoder
// operators, commits the io buffers (the last one only with `commit_last`)
// and the workspace, then copies the data in. False after a report; a name
// that is not a tensor of the graph gives false silently.
bool set_encoder_input_data(Graph& g, int32_t count, const char* const* names,
                            const void* const* datas, const int32_t* ranks, const int32_t* dims,
                            bool commit_last, const char* source);

// Calls set_cur_frames on each operator in order; the first failure stops.
bool set_operators_cur_frames(const std::vector<std::unique_ptr<Operator>>& ops, int32_t n,
                              const char* source);

// Appends output 0 of the last encoder operator to `cache` from row
// `_stream_frames` and advances it, each row's first values filling the
// cache's width. Refuses ("more than 512") rows past `capacity` and rows
// narrower than the cache; then nothing changes.
bool cache_encoder_rows(Graph& g, Tensor& cache, int32_t capacity, const char* source);

// A committed, zeroed [rows, width] float cache (empty when either is 0),
// or null when either is negative or the memory is not there.
std::shared_ptr<Tensor> make_encoder_cache(int32_t rows, int32_t width);
// Dimension 1 of output 0 of the graph's last operator; 0 when there is none.
int32_t encoder_width(const Graph& g);

}  // namespace zur_eredi::mobile
