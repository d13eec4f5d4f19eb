#include "tools/shot/frame_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/shot/frame_names.h"
#include "tools/shot/output_file.h"
#include "tools/shot/png_image.h"
#include "tools/shot/signal_cleanup.h"

static const char TEMPORARY_INSIDE[] = "/.zcube-shot-XXXXXX";

frame_folder::~frame_folder() { discard(); }

bool frame_folder::fail(const char* what, const std::string& name) {
  if (!failed_) report_system_error(what, name);
  failed_ = true;
  discard();
  return false;
}

bool frame_folder::fail(int error) {
  errno = error;
  return fail("write", path_);
}

bool frame_folder::open(const std::string& path, size_t frames) {
  path_ = path;
  width_ = frame_number_width(frames);
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) {
      errno = ENOTDIR;
      return fail("create the folder", path);
    }
    if (access(path.c_str(), W_OK | X_OK) != 0) return fail("write", path);
    existed_ = true;
    temporary_ = path + TEMPORARY_INSIDE;
  } else if (errno == ENOENT) {
    // A link to nothing makes its target, as a file written through it
    // would.
    if (!follow_links(path, target_)) return fail("create the folder", path);
    temporary_ = target_ + ".XXXXXX";
  } else {
    return fail("create the folder", path);
  }
  signals_held held;
  if (!mkdtemp(temporary_.data())) {
    temporary_.clear();
    return fail(existed_ ? "write" : "create the folder", path);
  }
  remove_folder_on_signal(temporary_, width_);
  // mkdtemp makes the folder for its owner only.
  if (!existed_ && chmod(temporary_.c_str(), masked_mode(0777)) != 0)
    return fail("create the folder", path);
  temporary_fd_ =
      ::open(temporary_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (temporary_fd_ < 0) return fail("write", path);
  return true;
}

bool frame_folder::add(const shown_frame& frame) {
  if (failed_) return false;
  char name[FRAME_NAME_SIZE];
  format_frame_name(name, written_, width_);
  std::string shown_name = path_ + "/" + name;
  std::vector<uint8_t> bytes;
  if (!encode_png(frame, png_layout{}, bytes)) {
    errno = ENOMEM;
    return fail("write", shown_name);
  }
  note_frame_started(written_);
  int fd = openat(temporary_fd_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0666);
  if (fd < 0) return fail("write", shown_name);
  bool written = write_all(fd, bytes.data(), bytes.size());
  int saved = errno;
  if (close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  ++written_;
  if (!written) {
    errno = saved;
    return fail("write", shown_name);
  }
  return true;
}

bool frame_folder::finish() {
  if (failed_) return false;
  signals_held held;
  if (!existed_) {
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
      return fail("create the folder", path_);
    forget_temporary();
    return true;
  }
  return move_into_place();
}

bool frame_folder::move_into_place() {
  int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return fail("write", path_);
  char name[FRAME_NAME_SIZE];
  for (size_t i = 0; i < written_; ++i) {
    format_frame_name(name, i, width_);
    if (renameat(temporary_fd_, name, folder, name) != 0) {
      int saved = errno;
      close(folder);
      errno = saved;
      return fail("write", path_ + "/" + name);
    }
  }
  remove_earlier_frames(folder);
  close(folder);
  rmdir(temporary_.c_str());
  forget_temporary();
  return true;
}

// The number of a name this program gives a frame: FRAME_PREFIX, four
// digits or more, FRAME_SUFFIX.
static bool frame_number_of(const char* name, std::string& digits) {
  const size_t prefix = sizeof FRAME_PREFIX - 1;
  const size_t suffix = sizeof FRAME_SUFFIX - 1;
  size_t length = std::strlen(name);
  if (length < prefix + FRAME_NUMBER_MIN_WIDTH + suffix ||
      std::strncmp(name, FRAME_PREFIX, prefix) != 0 ||
      std::strcmp(name + length - suffix, FRAME_SUFFIX) != 0)
    return false;
  digits.assign(name + prefix, length - prefix - suffix);
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether `name` is one of the frames this run wrote.
static bool this_runs_frame(const std::string& digits, int width,
                            size_t written) {
  if (digits.size() != size_t(width)) return false;
  size_t number = 0;
  for (char c : digits) {
    if (number >= written) return false;
    number = number * 10 + size_t(c - '0');
  }
  return number < written;
}

void frame_folder::remove_earlier_frames(int folder) {
  int listed = dup(folder);
  DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!entries) {
    if (listed >= 0) close(listed);
    return;
  }
  // Listed first, removed after, so that the listing is not disturbed.
  std::vector<std::string> earlier;
  std::string digits;
  while (const dirent* entry = readdir(entries))
    if (frame_number_of(entry->d_name, digits) &&
        !this_runs_frame(digits, width_, written_))
      earlier.push_back(entry->d_name);
  closedir(entries);
  for (const std::string& old : earlier) {
    struct stat status;
    if (fstatat(folder, old.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode))
      unlinkat(folder, old.c_str(), 0);
  }
}

void frame_folder::discard() {
  if (temporary_.empty()) return;
  signals_held held;
  if (temporary_fd_ >= 0) {
    char name[FRAME_NAME_SIZE];
    for (size_t i = 0; i < written_; ++i) {
      format_frame_name(name, i, width_);
      unlinkat(temporary_fd_, name, 0);
    }
  }
  rmdir(temporary_.c_str());
  forget_temporary();
}

void frame_folder::forget_temporary() {
  if (temporary_fd_ >= 0) close(temporary_fd_);
  temporary_fd_ = -1;
  temporary_.clear();
  remove_nothing_on_signal();
}
