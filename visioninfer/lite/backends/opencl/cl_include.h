#pragma once
// The one place that configures the OpenCL C++ bindings. They must target
// OpenCL 1.1 so that they call only the entry points the loader forwards
// (clCreateImage2D and clCreateCommandQueue, not their 1.2/2.0 successors).

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 110
#endif
#define CL_HPP_TARGET_OPENCL_VERSION 110
#define CL_HPP_MINIMUM_OPENCL_VERSION 110
#define CL_USE_DEPRECATED_OPENCL_1_1_APIS

#include <CL/opencl.hpp>
