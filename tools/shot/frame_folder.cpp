#include "tools/shot/frame_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/shot/output_file.h"
#include "tools/shot/png_image.h"
#include "tools/shot/signal_cleanup.h"
#include "tools/shot/temporary_names.h"

// While being written, a frame's name has the fewest digits; the width the
// whole run needs is known only at its end.
static void temporary_frame_name(char* name, size_t index) {
  format_frame_name(name, index, FRAME_NUMBER_MIN_WIDTH);
}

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

bool frame_folder::open(const std::string& path) {
  // "DIR/" is the folder DIR, to be made as DIR is.
  path_ = path;
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  struct stat status;
  if (stat(path_.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) {
      errno = ENOTDIR;
      return fail("create the folder", path_);
    }
    if (access(path_.c_str(), W_OK | X_OK) != 0) return fail("write", path_);
    existed_ = true;
    // A run killed while it made the folder left its temporary beside it.
    std::string place;
    if (follow_links(path_, place)) remove_stale_temporaries(place);
    remove_stale_temporaries(path_ + "/");
    temporary_ = temporary_template(path_ + "/");
  } else if (errno == ENOENT) {
    // A link to nothing makes its target, as a file written through it
    // would.
    if (!follow_links(path_, target_)) return fail("create the folder", path_);
    remove_stale_temporaries(target_);
    temporary_ = temporary_template(target_);
  } else {
    return fail("create the folder", path_);
  }
  signals_held held;
  if (!mkdtemp(temporary_.data())) {
    temporary_.clear();
    return fail(existed_ ? "write" : "create the folder", path_);
  }
  remove_folder_on_signal(temporary_);
  // mkdtemp makes the folder for its owner only.
  if (!existed_ && chmod(temporary_.c_str(), masked_mode(0777)) != 0)
    return fail("create the folder", path_);
  temporary_fd_ =
      ::open(temporary_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (temporary_fd_ < 0) return fail("write", path_);
  lock_temporary(temporary_fd_);
  return true;
}

bool frame_folder::add(const shown_frame& frame) {
  if (failed_) return false;
  char name[FRAME_NAME_SIZE];
  temporary_frame_name(name, written_);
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
  width_ = frame_number_width(written_);
  if (existed_) return move_into_place();
  if (!widen_names()) return fail("create the folder", path_);
  if (rename(temporary_.c_str(), target_.c_str()) != 0)
    return fail("create the folder", path_);
  forget_temporary();
  return true;
}

// Gives the frames in the temporary folder their names in place.
bool frame_folder::widen_names() {
  char from[FRAME_NAME_SIZE], to[FRAME_NAME_SIZE];
  for (size_t i = 0; i < written_; ++i) {
    temporary_frame_name(from, i);
    format_frame_name(to, i, width_);
    if (std::strcmp(from, to) != 0 &&
        renameat(temporary_fd_, from, temporary_fd_, to) != 0)
      return false;
  }
  return true;
}

bool frame_folder::move_into_place() {
  int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return fail("write", path_);
  int aside = -1;
  if (mkdirat(temporary_fd_, EARLIER_FRAMES, 0700) == 0)
    aside = openat(temporary_fd_, EARLIER_FRAMES,
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (aside < 0) {
    int saved = errno;
    close(folder);
    errno = saved;
    return fail("write", path_);
  }
  // What has been done, so that a failure can undo it: entries of the
  // folder set aside, and this run's frames moved in.
  std::vector<bool> set_aside(written_, false);
  size_t moved_in = 0;
  size_t failed_at = 0;
  char name[FRAME_NAME_SIZE], temporary_name[FRAME_NAME_SIZE];
  bool moved = true;
  for (size_t i = 0; moved && i < written_; ++i) {
    format_frame_name(name, i, width_);
    struct stat status;
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A folder in a frame's place is the user's, not an earlier frame.
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      moved = false;
    } else {
      moved = renameat(folder, name, aside, name) == 0;
      set_aside[i] = moved;
    }
    failed_at = i;
  }
  for (; moved && moved_in < written_; ++moved_in) {
    format_frame_name(name, moved_in, width_);
    temporary_frame_name(temporary_name, moved_in);
    moved = renameat(temporary_fd_, temporary_name, folder, name) == 0;
    failed_at = moved_in;
    if (!moved) break;
  }
  if (!moved) {
    int saved = errno;
    for (size_t i = 0; i < moved_in; ++i) {
      format_frame_name(name, i, width_);
      temporary_frame_name(temporary_name, i);
      renameat(folder, name, temporary_fd_, temporary_name);
    }
    for (size_t i = 0; i < written_; ++i) {
      if (!set_aside[i]) continue;
      format_frame_name(name, i, width_);
      renameat(aside, name, folder, name);
    }
    close(aside);
    close(folder);
    unlinkat(temporary_fd_, EARLIER_FRAMES, AT_REMOVEDIR);
    format_frame_name(name, failed_at, width_);
    errno = saved;
    return fail("write", path_ + "/" + name);
  }
  remove_earlier_frames(folder);
  for (size_t i = 0; i < written_; ++i) {
    if (!set_aside[i]) continue;
    format_frame_name(name, i, width_);
    unlinkat(aside, name, 0);
  }
  close(aside);
  close(folder);
  unlinkat(temporary_fd_, EARLIER_FRAMES, AT_REMOVEDIR);
  rmdir(temporary_.c_str());
  forget_temporary();
  return true;
}

// Whether the digits name one of the frames this run wrote.
static bool this_runs_frame(const char* digits, size_t count, int width,
                            size_t written) {
  if (count != size_t(width)) return false;
  size_t number = 0;
  for (size_t i = 0; i < count; ++i) {
    if (number >= written) return false;
    number = number * 10 + size_t(digits[i] - '0');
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
  while (const dirent* entry = readdir(entries)) {
    const char* digits;
    size_t count;
    if (frame_number_of(entry->d_name, digits, count) &&
        !this_runs_frame(digits, count, width_, written_))
      earlier.push_back(entry->d_name);
  }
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
    // Under either name: a failure may come while the names are widened.
    char name[FRAME_NAME_SIZE];
    for (size_t i = 0; i < written_; ++i) {
      temporary_frame_name(name, i);
      unlinkat(temporary_fd_, name, 0);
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
