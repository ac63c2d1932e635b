#pragma once
// What a GPU context is made with.

struct GrContextOptions {
  // The multisample count the context's render targets are asked for.
  int fInternalMultisampleCount = 1;
};
