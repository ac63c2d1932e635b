#define FILTER_SIZE 7
#include "conv2d_nxn_opt.clh"

CONV2D_NXN_KERNEL(conv2d_7x7_opt)
CONV2D_NXN_KERNEL(conv2d_7x7_multi_batch)
