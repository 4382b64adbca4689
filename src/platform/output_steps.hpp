#pragma once
// The output step hook of files.hpp, as each system's file code calls it.

#include "platform/files.hpp"

namespace corvel::platform {

// Calls the hook a test set, if any, after a step of an output file.
void output_step_done(OutputStep step);

}  // namespace corvel::platform
