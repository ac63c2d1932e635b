#define FILTER_SIZE 3
#include "conv2d_nxn_opt.clh"

CONV2D_NXN_KERNEL(conv2d_3x3_opt)
CONV2D_NXN_KERNEL(conv2d_3x3_multi_batch)
