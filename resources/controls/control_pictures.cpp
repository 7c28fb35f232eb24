// SPDX-License-Identifier: MIT
// The library's only content is its resource file; this unit gives the
// archive something to hold besides it.
namespace yarro {
int ControlPicturesLinked() { return 1; }
}  // namespace yarro
