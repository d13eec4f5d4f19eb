// Writing a file whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to a temporary file beside `path` and renames it into
// place, so a reader never sees a half-written file. On failure prints the
// name and the system's reason on stderr, leaves nothing behind and returns
// false.
bool write_file_whole(const std::string& path,
                      const std::vector<uint8_t>& bytes);

// Writes `count` bytes to standard output; on failure says so on stderr.
bool write_stdout(const uint8_t* bytes, size_t count);

// "zcube-shot: cannot <what> <name>: <reason of errno>" on stderr.
void report_system_error(const char* what, const std::string& name);
