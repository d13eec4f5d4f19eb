/*
 * Carries bytes to an open descriptor, a device or a regular file, and puts a finished regular
 * file in place in one step where it can. open picks the route: a borrowed descriptor, a direct
 * open, or a temporary file that finish later renames over the target. write gathers small pieces
 * in buffer_ and flush passes them to write_all. A failure ends in fail, which reports once and
 * calls discard; own_fd_ and temporary_ tell finish and discard what there is to close, rename or
 * unlink. A caller must end with finish, because the destructor throws unfinished work away.
 */
#include "tools/shot/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/shot/signal_cleanup.h"
#include "tools/shot/temporary_names.h"

// As many links as the system itself follows before it gives up.
constexpr int MAX_LINKS = 40;
constexpr size_t BUFFER_BYTES = 1 << 16;

void report_system_error(const char* what, const std::string& name) {
  std::fprintf(stderr, "zcube-shot: cannot %s %s: %s\n", what, name.c_str(),
               std::strerror(errno));
}

// The system may take only part of the bytes, so the loop moves on by what was taken and offers
// the rest. A count of 0 succeeds without a call.
bool write_all(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t done = ::write(fd, bytes, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += done;
    count -= size_t(done);
  }
  return true;
}

// umask gives the old mask only while setting a new one, so it is set to 0 and put straight back.
// With a mask of 022, 0666 becomes 0644.
unsigned masked_mode(unsigned mode) {
  mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask;
}

bool follow_links(const std::string& path, std::string& target) {
  target = path;
  // One pass more than MAX_LINKS: after 40 links the 41st pass can still find the file itself,
  // while a 41st link ends in ELOOP.
  for (int links = 0; links <= MAX_LINKS; ++links) {
    struct stat status;
    if (lstat(target.c_str(), &status) != 0) return errno == ENOENT;
    if (!S_ISLNK(status.st_mode)) return true;
    char text[PATH_MAX];
    ssize_t length = readlink(target.c_str(), text, sizeof text);
    if (length < 0) return false;
    // readlink cuts a long text short without an error, so a full buffer may hold only a part and
    // counts as too long.
    if (size_t(length) == sizeof text) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string link(text, size_t(length));
    size_t slash = target.rfind('/');
    // A relative link starts from the folder that holds it: out/a pointing to b gives out/b, while
    // /b replaces the whole path.
    if (link[0] == '/' || slash == std::string::npos)
      target = link;
    else
      target = target.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

// Inode numbers repeat from one file system to another, so the device must match too.
static bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static bool open_for_writing(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// The descriptor that `name` names outright: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N or /proc/PID/fd/N with this
// process's id; -1 for any other name.
static int descriptor_named(const std::string& name) {
  if (name == "/dev/stdin") return STDIN_FILENO;
  if (name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    // Nine digits keep the number at 999999999 or less, which fits an int, so the loop below needs
    // no overflow check.
    if (digits.empty() || digits.size() > 9) return -1;
    int fd = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return -1;
}

// A descriptor open for writing on the file `status` describes, or -1.
static int descriptor_on(const struct stat& status) {
  auto matches = [&](int fd) {
    struct stat open_file;
    return fstat(fd, &open_file) == 0 && same_file(open_file, status) &&
           open_for_writing(fd);
  };
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) {
    // Without /proc, the descriptors a process is most often given.
    for (int fd = 0; fd < 256; ++fd)
      if (matches(fd)) return fd;
    return -1;
  }
  int found = -1;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    int fd = std::atoi(entry->d_name);
    // The listing has a descriptor of its own, which closedir is about to close, so it can't be
    // the answer.
    if (fd != dirfd(listing) && matches(fd)) {
      found = fd;
      break;
    }
  }
  closedir(listing);
  return found;
}

// Whether a new file may be made in the folder of `target` and renamed over
// the existing file `status` describes: a sticky folder lets only the
// file's or the folder's owner do that.
static bool replaceable(const std::string& target, const struct stat& status) {
  // The folder of a.png is ".", of /a.png "/", and of out/a.png "out".
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : target.substr(0, slash);
  struct stat folder_status;
  if (stat(folder.c_str(), &folder_status) != 0 ||
      access(folder.c_str(), W_OK | X_OK) != 0)
    return false;
  uid_t user = geteuid();
  return !(folder_status.st_mode & S_ISVTX) || user == 0 ||
         user == status.st_uid || user == folder_status.st_uid;
}

output_file::~output_file() { discard(); }

bool output_file::open_in_place(const std::string& name, bool truncate) {
  // Without O_CREAT a name that has vanished fails instead of being made. O_NOCTTY keeps a
  // terminal from becoming the controlling one. temporary_ stays empty, so finish has nothing to
  // rename.
  fd_ = ::open(name.c_str(),
               O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
  if (fd_ < 0) return fail();
  own_fd_ = true;
  return true;
}

bool output_file::open(const std::string& name) {
  name_ = name;
  int named = name == "-" ? STDOUT_FILENO : descriptor_named(name);
  if (name == "-") name_ = "standard output";
  if (named >= 0) {
    if (!open_for_writing(named)) return fail(EBADF);
    fd_ = named;
    return true;
  }
  struct stat status;
  bool exists = stat(name.c_str(), &status) == 0;
  // stat follows links, so a link to nothing also counts as a new name here, and follow_links
  // later finds where the file is to be made.
  if (!exists && errno != ENOENT) return fail();
  if (exists && S_ISDIR(status.st_mode)) return fail(EISDIR);
  if (exists) {
    // With output redirected to this same file, a rename would leave the descriptor on the old
    // file. Writing through it avoids that, and own_fd_ stays false so that it is never closed
    // here.
    int open_fd = descriptor_on(status);
    if (open_fd >= 0) {
      fd_ = open_fd;
      return true;
    }
  }
  bool regular = exists && S_ISREG(status.st_mode);
  // A rename asks for rights on the folder, not on the file, so a read-only file has to be refused
  // explicitly.
  if (regular && access(name.c_str(), W_OK) != 0) return fail();
  std::string target;
  if (!follow_links(name, target)) return fail();
  struct stat found;
  if (exists && !(regular && lstat(target.c_str(), &found) == 0 &&
                  S_ISREG(found.st_mode) && same_file(found, status))) {
    // A FIFO, terminal or device, or a file reached through a link that
    // names no place in a folder.
    return open_in_place(name, regular);
  }
  if (regular && !replaceable(target, status)) return open_in_place(name, true);
  remove_stale_temporaries(target);
  // Held from before the temporary file exists until open returns, so that no signal falls between
  // mkostemp and remove_file_on_signal and leaves the file behind.
  signals_held held;
  std::string temporary = temporary_template(target);
  fd_ = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd_ < 0) {
    // A folder that takes no new file (/proc, say) while the file itself
    // may still take the picture. Not for want of space or descriptors:
    // truncating the file would then lose it.
    if (regular && (errno == EACCES || errno == EPERM || errno == ENOENT ||
                    errno == EROFS))
      return open_in_place(name, true);
    return fail();
  }
  own_fd_ = true;
  temporary_ = temporary;
  target_ = target;
  remove_file_on_signal(temporary_);
  lock_temporary(fd_);
  if (regular) {
    // Only root may give a file away; anyone else keeps what they may.
    if (fchown(fd_, status.st_uid, status.st_gid) != 0 && errno != EPERM)
      return fail();
  }
  // mkostemp gives the file mode 0600 whatever the mask says, so the mode of the old file, or the
  // usual one for a new file, must be set by hand.
  unsigned mode = regular ? status.st_mode & 0777 : masked_mode(0666);
  if (fchmod(fd_, mode) != 0) return fail();
  return true;
}

bool output_file::write(const uint8_t* bytes, size_t count) {
  if (failed_) return false;
  // Older bytes go out first, which keeps the order even when a large piece skips the buffer
  // below. With 60000 bytes waiting, a piece of 10000 forces a flush and is then buffered itself.
  if (buffer_.size() + count > BUFFER_BYTES && !flush()) return false;
  if (count >= BUFFER_BYTES) {
    if (!write_all(fd_, bytes, count)) return fail();
    return true;
  }
  buffer_.insert(buffer_.end(), bytes, bytes + count);
  return true;
}

bool output_file::flush() {
  if (failed_) return false;
  if (!write_all(fd_, buffer_.data(), buffer_.size())) return fail();
  buffer_.clear();
  return true;
}

bool output_file::finish() {
  if (failed_ || !flush()) return false;
  if (own_fd_) {
    // The descriptor is forgotten before close, since a failure leads to discard, which would
    // close the same number again. Closing ahead of the rename lets an error that only close
    // reports still stop the replacement.
    int fd = fd_;
    fd_ = -1;
    own_fd_ = false;
    if (close(fd) != 0) return fail();
  }
  if (temporary_.empty()) return true;
  // The rename and the end of the clean-up registration belong together: afterwards the temporary
  // name is no longer this object's to remove.
  signals_held held;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return fail();
  temporary_.clear();
  remove_nothing_on_signal();
  return true;
}

bool output_file::fail(int error) {
  errno = error;
  return fail();
}

bool output_file::fail() {
  if (errno == EPIPE) end_by_broken_pipe();
  // Reported before discard, whose close and unlink may change errno.
  if (!failed_) report_system_error("write", name_);
  failed_ = true;
  discard();
  return false;
}

// Safe to repeat: after finish or an earlier discard there is no owned descriptor and no temporary
// name, so the destructor does nothing more. A borrowed descriptor is let go but stays open.
void output_file::discard() {
  if (own_fd_) close(fd_);
  fd_ = -1;
  own_fd_ = false;
  buffer_.clear();
  if (temporary_.empty()) return;
  signals_held held;
  unlink(temporary_.c_str());
  temporary_.clear();
  remove_nothing_on_signal();
}

bool write_file_whole(const std::string& name,
                      const std::vector<uint8_t>& bytes) {
  output_file file;
  return file.open(name) && file.write(bytes.data(), bytes.size()) &&
         file.finish();
}

bool write_stdout(const uint8_t* bytes, size_t count) {
  // fwrite may only fill the stdio buffer, so the flush is what brings a refused write to light.
  if (std::fwrite(bytes, 1, count, stdout) == count && std::fflush(stdout) == 0)
    return true;
  if (errno == EPIPE) end_by_broken_pipe();
  report_system_error("write", "standard output");
  return false;
}
