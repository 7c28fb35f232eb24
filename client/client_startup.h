// SPDX-License-Identifier: MIT
#pragma once

namespace yarro {

// The whole client program, from process start to its end: what main()
// runs. Returns the program's exit code on the normal ends (the hard ends
// leave through the exit hook).
int RunClient(int argc, char** argv);

}  // namespace yarro
