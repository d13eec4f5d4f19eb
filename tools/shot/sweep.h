// Every orientation's frame, hashed: a fingerprint of the whole renderer.
#pragma once

// Prints one line "YAW PITCH HASH" per orientation, yaw outer, pitch inner,
// then "all HASH" over every frame's bytes in that order. The frames are
// drawn by `jobs` worker processes (0: one per CPU); the output does not
// depend on how many. Returns false after saying why on stderr.
bool run_sweep(int jobs);
