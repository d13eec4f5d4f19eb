#include "tools/shot/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tools/shot/signal_cleanup.h"

// As many links as the system itself follows before it gives up.
constexpr int MAX_LINKS = 40;
constexpr size_t BUFFER_BYTES = 1 << 16;

void report_system_error(const char* what, const std::string& name) {
  std::fprintf(stderr, "zcube-shot: cannot %s %s: %s\n", what, name.c_str(),
               std::strerror(errno));
}

bool write_all(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t done = ::write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    bytes += done;
    count -= size_t(done);
  }
  return true;
}

bool make_temporary(char* name, const std::function<bool(const char*)>& make) {
  static std::mt19937 random{std::random_device{}()};
  for (int tries = 0; tries < 100; ++tries) {
    std::snprintf(name, TEMPORARY_NAME_SIZE, "%s%06x", TEMPORARY_PREFIX,
                  unsigned(random() & 0xFFFFFF));
    if (make(name)) return true;
    if (errno != EEXIST) break;
  }
  name[0] = '\0';
  return false;
}

// The descriptor that `name` names outright: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N or /proc/PID/fd/N with this
// process's id; -1 for any other name.
static int descriptor_named(const std::string& name) {
  using namespace std::string_literals;
  if (name == "-" || name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stdin") return STDIN_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  for (const std::string& prefix :
       {"/dev/fd/"s, "/proc/self/fd/"s,
        "/proc/" + std::to_string(getpid()) + "/fd/"}) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return -1;
    return std::atoi(digits.c_str());
  }
  return -1;
}

bool follow_links(const std::string& path, std::string& target,
                  int& descriptor) {
  target = path;
  for (int links = 0; links <= MAX_LINKS; ++links) {
    descriptor = descriptor_named(target);
    if (descriptor >= 0) return true;
    char text[PATH_MAX];
    ssize_t length = readlink(target.c_str(), text, sizeof text);
    // Not a link (EINVAL), or nothing there.
    if (length < 0) return errno == EINVAL || errno == ENOENT;
    if (size_t(length) == sizeof text) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string link(text, size_t(length));
    size_t slash = target.rfind('/');
    target = link[0] == '/' || slash == std::string::npos
                 ? link
                 : target.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

int open_folder_of(const std::string& path, std::string& base) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : path.substr(0, slash);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Inode numbers repeat from one file system to another, so the device must match too.
static bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static bool open_for_writing(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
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
    int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != dirfd(listing) && matches(fd)) {
      found = fd;
      break;
    }
  }
  closedir(listing);
  return found;
}

// Whether a new file may be made in `folder` and renamed over the existing
// file `name` there, which `status` describes: not over a mount point (a
// file bind-mounted into a container, say), and in a sticky folder only by
// the file's or the folder's owner.
static bool replaceable(int folder, const char* name,
                        const struct stat& status) {
  struct stat folder_status;
  struct statx mount;
  if (fstat(folder, &folder_status) != 0 ||
      faccessat(folder, ".", W_OK | X_OK, 0) != 0 ||
      (statx(folder, name, AT_SYMLINK_NOFOLLOW, 0, &mount) == 0 &&
       mount.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    return false;
  uid_t user = geteuid();
  return !(folder_status.st_mode & S_ISVTX) || user == 0 ||
         user == status.st_uid || user == folder_status.st_uid;
}

// Writes the file `status` describes where it is, from its start; a
// regular one one run at a time, cut to what this run writes.
bool output_file::open_in_place(int folder, const char* name,
                                const struct stat& status) {
  struct stat opened;
  fd_ = openat(folder, name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0 || fstat(fd_, &opened) != 0) return fail();
  if (!same_file(opened, status)) return fail(ELOOP);  // replaced meanwhile
  if (!S_ISREG(status.st_mode)) return true;
  while (flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) return fail();
  return ftruncate(fd_, 0) == 0 || fail();
}

// Writes through a duplicate of `fd`, which shares its place and flags.
bool output_file::write_through(int fd) {
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return fd_ >= 0 || fail();
}

bool output_file::open(const std::string& name) {
  name_ = name == "-" ? "standard output" : name;
  std::string target;
  int named;
  if (!follow_links(name, target, named)) return fail();
  if (named >= 0)
    return open_for_writing(named) ? write_through(named) : fail(EBADF);
  struct stat status;
  bool exists = stat(name.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return fail();
  if (exists && S_ISDIR(status.st_mode)) return fail(EISDIR);
  int on = exists ? descriptor_on(status) : -1;
  if (on >= 0) return write_through(on);
  bool regular = exists && S_ISREG(status.st_mode);
  if (regular && access(name.c_str(), W_OK) != 0) return fail();
  folder_ = open_folder_of(target, base_);
  if (folder_ < 0) return fail();
  struct stat found;
  if (exists &&
      !(regular &&
        fstatat(folder_, base_.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(found.st_mode) && same_file(found, status))) {
    // A FIFO, terminal or device, or a file reached through a link that
    // names no place in a folder.
    return regular ? open_in_place(AT_FDCWD, name.c_str(), status)
                   : open_in_place(folder_, base_.c_str(), status);
  }
  if (regular && !replaceable(folder_, base_.c_str(), status))
    return open_in_place(folder_, base_.c_str(), status);
  fd_ = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  unnamed_ = fd_ >= 0;
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, removed on a signal.
    signals_held held;
    if (make_temporary(temporary_, [&](const char* temporary) {
          fd_ =
              openat(folder_, temporary,
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
          return fd_ >= 0;
        }))
      remove_on_signal(folder_, temporary_);
  }
  if (fd_ < 0) {
    // A folder that takes no new file (/proc, say) while the file itself
    // may still take the picture. Not for want of space or descriptors:
    // truncating the file would then lose it.
    if (regular && (errno == EACCES || errno == EPERM || errno == ENOENT ||
                    errno == EROFS))
      return open_in_place(folder_, base_.c_str(), status);
    return fail();
  }
  flock(fd_, LOCK_EX | LOCK_NB);  // a live run's, should it get a name
  if (regular) {
    // Only root may give a file away; anyone else keeps what they may.
    if (fchown(fd_, status.st_uid, status.st_gid) != 0 && errno != EPERM)
      return fail();
    if (fchmod(fd_, status.st_mode & 0777) != 0) return fail();
  }
  return true;
}

bool output_file::write(const uint8_t* bytes, size_t count) {
  if (failed_) return false;
  if (buffer_.size() + count > BUFFER_BYTES && !flush()) return false;
  if (count >= BUFFER_BYTES) return write_all(fd_, bytes, count) || fail();
  buffer_.insert(buffer_.end(), bytes, bytes + count);
  return true;
}

bool output_file::flush() {
  if (failed_) return false;
  if (!write_all(fd_, buffer_.data(), buffer_.size())) return fail();
  buffer_.clear();
  return true;
}

// Links the unnamed file as `name` in its folder.
static bool link_unnamed(int fd, int folder, const char* name) {
  if (linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return true;
  if (errno != ENOENT) return false;
  // Without the right to link by descriptor, through its name in /proc.
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW) == 0;
}

bool output_file::finish() {
  if (!flush()) return false;
  if (unnamed_ || temporary_[0]) {
    signals_held held;
    if (signals_held::signal_waiting()) {
      // Too soon to put it in place: the run ends as the signal ends it.
      failed_ = true;
      discard();
      return false;
    }
    // A new file is linked straight into place; one that replaces another
    // gets a name first, renamed over the other.
    if (!(unnamed_ && link_unnamed(fd_, folder_, base_.c_str()))) {
      if (unnamed_ && !make_temporary(temporary_, [&](const char* temporary) {
            return link_unnamed(fd_, folder_, temporary);
          }))
        return fail();
      if (renameat(folder_, temporary_, folder_, base_.c_str()) != 0)
        return fail();
    }
    temporary_[0] = '\0';
    remove_nothing_on_signal();
    held.keep();
  }
  int fd = fd_;
  fd_ = -1;
  return close(fd) == 0 || fail();
}

bool output_file::fail(int error) {
  errno = error;
  if (error == EPIPE) end_by_broken_pipe();
  if (!failed_) report_system_error("write", name_);
  failed_ = true;
  discard();
  return false;
}

void output_file::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temporary_[0]) {
    signals_held held;
    unlinkat(folder_, temporary_, 0);
    temporary_[0] = '\0';
    remove_nothing_on_signal();
  }
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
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
