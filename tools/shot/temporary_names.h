// Names for the temporary files and folders that outputs are written into:
// "<place>.zcube-shot.<process id>.XXXXXX", beside the output (<place> is
// its path) or inside a frame folder (<place> is the folder and a slash,
// which makes the name hidden). The process id tells a later run to the
// same output whether a temporary left there is another run's, still
// being written, or one that a killed run could not remove.
#pragma once

#include <string>

// The template for mkostemp or mkdtemp.
std::string temporary_template(const std::string& place);

// Removes the temporaries at `place` whose run is gone: the process named
// in them no longer exists, and nothing holds the lock that a live run
// keeps on its temporary (see lock_temporary). A stale folder goes with the
// frames in it; one that holds anything else is left.
void remove_stale_temporaries(const std::string& place);

// Marks the temporary open at `fd` as in use for as long as the process
// holds it open.
void lock_temporary(int fd);
