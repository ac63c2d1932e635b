/* A library with a thread-local variable of its own, loaded at run time as
   the OpenCL driver is: each thread's block of it is allocated on first use. */
__thread char dynamic_tls_slot[24];

char* dynamic_tls_slot_address(void) { return dynamic_tls_slot; }
