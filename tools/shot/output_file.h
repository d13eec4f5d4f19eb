// Files named on the command line, written from start to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An output file. A regular file or a new name is written to a temporary
// file beside it and renamed over it at the end, so that a reader never
// sees it half-written and a failure leaves it as it was; the replacement
// keeps the permissions, and where the user may set them the owner and
// group, of the file it replaces. A regular file that may be written but
// not replaced (its folder takes no new file, or is sticky and not the
// user's) is truncated and written in place instead. A symbolic link is
// followed first, so that its target is replaced and the link stays.
//
// A name for one of the process's open descriptors ("-", /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, or any path to the file a
// descriptor open for writing has open) is written through that descriptor,
// from where it stands and appending where it appends. Anything else that
// exists (a FIFO, a terminal, a device) is written straight. A regular file
// that may not be written is refused, as a writable-file check would refuse
// it.
class output_file {
 public:
  output_file() = default;
  ~output_file();  // discards what was not finished
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Each call below says on stderr what failed ("cannot write NAME:
  // REASON"), once, and returns false; after a failure nothing more is
  // written and the temporary file is gone.
  bool open(const std::string& name);
  bool write(const uint8_t* bytes, size_t count);  // buffered
  // Writes out what is buffered.
  bool flush();
  // Writes what is buffered and puts the file in place.
  bool finish();
  // A failure with the reason `error` (an errno value) found by the caller.
  bool fail(int error);

 private:
  bool fail();  // with errno
  bool open_in_place(const std::string& name, bool truncate);
  void discard();

  std::string name_;       // as given, for messages
  std::string target_;     // what the temporary file replaces
  std::string temporary_;  // empty when writing straight
  int fd_ = -1;
  bool own_fd_ = false;
  bool failed_ = false;
  std::vector<uint8_t> buffer_;
};

// Opens, writes and finishes `name` in one go.
bool write_file_whole(const std::string& name,
                      const std::vector<uint8_t>& bytes);

// Writes `count` bytes to standard output; on failure says so on stderr.
bool write_stdout(const uint8_t* bytes, size_t count);

// "zcube-shot: cannot <what> <name>: <reason of errno>" on stderr.
void report_system_error(const char* what, const std::string& name);

// Writes all `count` bytes to `fd`, retrying after interruptions; false with
// errno set when the system refuses.
bool write_all(int fd, const uint8_t* bytes, size_t count);

// `path` with the symbolic links of its last part followed, as opening it
// would follow them; a link to nothing gives the name it points to. False
// with errno set on a loop of links.
bool follow_links(const std::string& path, std::string& target);

// `mode` as the process's mask leaves it for a new file or folder.
unsigned masked_mode(unsigned mode);
