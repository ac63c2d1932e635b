
// Out = a × b + bias on dense row-major float matrices (a M × K, b K × N),
// with ReLU under -DRELU. A null bias adds nothing. Sums are kept in the
// element type: half sums over long rows lose too much.
inline float fc_finish(float v) {
#ifdef RELU
  return fmax(v, 0.0f);
#else
  return v;
#endif
}

inline float fc_bias(__global const float* bias, int j) { return bias ? bias[j] : 0.0f; }

// One input row; each work item computes four output columns.
__kernel void fc_gemv_1x4(__global const float* a, __global const float* b,
                          __global const float* bias, __global float* c, int M, int N, int K) {
  const int col = get_global_id(0) << 2;
  if (col + 3 < N) {
    float4 acc = bias ? vload4(0, bias + col) : (float4)(0.0f);
    int p = 0;
    for (; p < K - 3; p += 4) {
      const float4 a0 = vload4(0, a + p);
      acc += a0.x * vload4(0, b + p * N + col);
      acc += a0.y * vload4(0, b + (p + 1) * N + col);
      acc += a0.z * vload4(0, b + (p + 2) * N + col);
      acc += a0.w * vload4(0, b + (p + 3) * N + col);
    }
    for (; p < K; ++p) acc += a[p] * vload4(0, b + p * N + col);
    c[col] = fc_finish(acc.x);
    c[col + 1] = fc_finish(acc.y);
    c[col + 2] = fc_finish(acc.z);
    c[col + 3] = fc_finish(acc.w);
  } else {
    for (int j = col; j < N; ++j) {
      float acc = fc_bias(bias, j);
      for (int p = 0; p < K; ++p) acc += a[p] * b[p * N + j];
      c[j] = fc_finish(acc);
    }
  }
}

// A 4 × 4 block of the output per work item; edge items compute what is
// left of the matrix from their corner, one element at a time.
__kernel void fc_gemm_4x4(__global const float* a, __global const float* b,
                          __global const float* bias, __global float* c, int M, int N, int K) {
  const int row = get_global_id(0) << 2;
  const int col = get_global_id(1) << 2;
  if (row + 3 < M && col + 3 < N) {
    float4 acc[4];
    const float4 b0 = bias ? vload4(0, bias + col) : (float4)(0.0f);
    for (int i = 0; i < 4; ++i) acc[i] = b0;
    for (int p = 0; p < K; ++p) {
      const float4 bp = vload4(0, b + p * N + col);
      for (int i = 0; i < 4; ++i) acc[i] += a[(row + i) * K + p] * bp;
    }
    for (int i = 0; i < 4; ++i) {
      __global float* out = c + (row + i) * N + col;
      out[0] = fc_finish(acc[i].x);
      out[1] = fc_finish(acc[i].y);
      out[2] = fc_finish(acc[i].z);
      out[3] = fc_finish(acc[i].w);
    }
  } else {
    for (int j = col; j < N; ++j) {
      for (int r = row; r < M; ++r) {
        float acc = fc_bias(bias, j);
        for (int p = 0; p < K; ++p) acc += a[r * K + p] * b[p * N + j];
        c[r * N + j] = fc_finish(acc);
      }
    }
  }
}
