
// The element type comes from -DDTYPE; float when the program is built without it.
#ifndef DTYPE
#define DTYPE float
#endif

// One output element per work item: its coordinates from the output steps,
// shifted by the starts, give the input element.
__kernel void slice(__global const DTYPE* in, __global DTYPE* out, __global const int* src_step,
                    __global const int* dst_step, __global const int* real_starts, int dim_size,
                    int out_num) {
  const int index = get_global_id(0);
  if (index >= out_num) return;
  int rest = index;
  int src = 0;
  for (int j = 0; j < dim_size; ++j) {
    const int coord = rest / dst_step[j];
    rest = rest % dst_step[j];
    src += (coord + real_starts[j]) * src_step[j];
  }
  out[index] = in[src];
}
