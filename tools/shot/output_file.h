// Files named on the command line, written from start to end.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An output file. A regular file or a new name is written to an unnamed
// file in its folder and linked into place when complete, so that a reader
// never sees it half-written and a failure or a kill leaves it as it was;
// it keeps the permissions, and where the user may set them the owner and
// group, of the file it replaces. A regular file that may be written but
// not replaced (a mount point, or its folder takes no new file, or is
// sticky and not the user's) is rewritten in place instead. A symbolic link
// is followed, so that its target is replaced. Once the folder is open,
// every step goes through its descriptor, so no name is looked up twice.
//
// A name for one of the process's open descriptors ("-", /dev/stdout,
// /dev/fd/N, /proc/self/fd/N, a link to one of them, or any path to the
// file a descriptor open for writing has open) is written through it, from
// where it stands; one open only for reading is refused. Anything else that
// exists (a FIFO, a terminal, a device) is written straight.
class output_file {
 public:
  output_file() = default;
  ~output_file() { discard(); }  // of what was not finished
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Each call below says on stderr what failed ("cannot write NAME:
  // REASON"), once, and returns false; then the temporary file is gone.
  bool open(const std::string& name);
  bool write(const uint8_t* bytes, size_t count);  // buffered
  bool flush();   // writes out what is buffered
  bool finish();  // writes what is buffered and puts the file in place
  // A failure with the reason `error`, an errno value.
  bool fail(int error = errno);

 private:
  bool write_through(int fd);
  bool open_in_place(int folder, const char* name, const struct stat& status);
  void discard();

  std::string name_;         // as given, for messages
  int folder_ = -1;          // of the file replaced or made
  std::string base_;         // its name there
  bool unnamed_ = false;     // the temporary is an unnamed file
  char temporary_[32] = "";  // the name of a temporary that has one
  int fd_ = -1;  // of our own: a descriptor written through is duplicated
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
// would follow them, as far as a name for one of the process's descriptors,
// whose number goes to `descriptor` (-1 when there is none on the way); a
// link to nothing gives the name it points to. False with errno set on a
// loop of links.
bool follow_links(const std::string& path, std::string& target,
                  int& descriptor);

// Opens the folder of `path` and gives the last part of `path` in `base`;
// -1 with errno set when the folder cannot be opened.
int open_folder_of(const std::string& path, std::string& base);

// Temporary files and folders have hidden names of this prefix and six
// random hex digits: ".zcube-shot.XXXXXX", short enough beside any name.
constexpr char TEMPORARY_PREFIX[] = ".zcube-shot.";
constexpr size_t TEMPORARY_NAME_SIZE = 32;
// Fills `name` with a fresh temporary name until `make` makes the entry
// (false with errno EEXIST means the name is taken); false with errno set
// and `name` empty when it cannot.
bool make_temporary(char* name, const std::function<bool(const char*)>& make);
