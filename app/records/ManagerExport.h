#pragma once

// Marks an operation that a manager library exports by name.
#define OSTREL_EXPORT extern "C" __attribute__((visibility("default")))
