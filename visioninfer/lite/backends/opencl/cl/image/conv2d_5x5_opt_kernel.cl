#define FILTER_SIZE 5
#include "conv2d_nxn_opt.clh"

CONV2D_NXN_KERNEL(conv2d_5x5_opt)
CONV2D_NXN_KERNEL(conv2d_5x5_multi_batch)
