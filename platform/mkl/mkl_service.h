#pragma once
// The thread-count call of the math library that the native libraries were
// written against, served by the project's one OpenBLAS. The setting is
// process-wide.

extern "C" {

// Values below 1 count as 1.
void MKL_Set_Num_Threads(int nt);
// The count set last (OpenBLAS's own view of it).
int MKL_Get_Max_Threads();

}
