#pragma once
// Logical AND of a row-major N x C x H x W block over a fixed set of axes; the
// destination is row-major over the axes that remain. An empty reduced axis
// gives true.

namespace varsok::lite::host::math {

template <typename T>
void reduce_all_n(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in);
template <typename T>
void reduce_all_c(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in);
template <typename T>
void reduce_all_h(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in);
template <typename T>
void reduce_all_w(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in);
template <typename T>
void reduce_all_all(const T* src, T* dst, int num_in, int channel_in, int height_in,
                    int width_in);
template <typename T>
void reduce_all_nc(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in);
template <typename T>
void reduce_all_ch(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in);
template <typename T>
void reduce_all_hw(const T* src, T* dst, int num_in, int channel_in, int height_in, int width_in);

}  // namespace varsok::lite::host::math
