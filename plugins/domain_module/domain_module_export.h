#pragma once
// The library builds with hidden visibility; what the host may use carries this.
#define DOMAIN_MODULE_EXPORT __attribute__((visibility("default")))
