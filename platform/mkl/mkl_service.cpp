#include "platform/mkl/mkl_service.h"

#include <algorithm>

extern "C" {
// OpenBLAS's thread control, declared here so no BLAS header leaks to callers.
void openblas_set_num_threads(int num_threads);
int openblas_get_num_threads(void);

void MKL_Set_Num_Threads(int nt) { openblas_set_num_threads(std::max(nt, 1)); }

int MKL_Get_Max_Threads() { return openblas_get_num_threads(); }
}
