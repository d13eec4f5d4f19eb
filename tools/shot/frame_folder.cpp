#include "tools/shot/frame_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/shot/png_image.h"
#include "tools/shot/signal_cleanup.h"

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Inside a temporary folder during the swap, the folder of the frames set
// aside, renamed at each step so that a later run knows how far a killed
// one came: setting aside, all set aside, all of this run's in place.
constexpr char SETTING_ASIDE[] = "setting-aside";
constexpr char SET_ASIDE[] = "set-aside";
constexpr char REPLACED[] = "replaced";

// The names in `folder` that `keep` keeps, listed before anything changes.
static std::vector<std::string> entries(int folder,
                                        bool (*keep)(const char* name)) {
  std::vector<std::string> names;
  int listed = dup(folder);
  DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!listing) {
    if (listed >= 0) close(listed);
    return names;
  }
  rewinddir(listing);  // the descriptor shares its place with `folder`
  while (const dirent* entry = readdir(listing))
    if (keep(entry->d_name)) names.push_back(entry->d_name);
  closedir(listing);
  return names;
}

static bool is_temporary_name(const char* name) {
  return std::strncmp(name, TEMPORARY_PREFIX, sizeof TEMPORARY_PREFIX - 1) == 0;
}

static void remove_frames(int folder) {
  for (const std::string& name : entries(folder, is_frame_name)) {
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode))
      unlinkat(folder, name.c_str(), 0);
  }
}

// Puts back what a run killed during its swap into `output` had set aside
// in `temporary`: before all was set aside, the rest is still in place; after
// that, the frames in place are the killed run's own; once all of those
// were in, the swap is finished instead.
static void settle(int output, int temporary) {
  for (const char* step : {SETTING_ASIDE, SET_ASIDE, REPLACED}) {
    int aside = openat(temporary, step, FOLDER_FLAGS);
    if (aside < 0) continue;
    if (step == SET_ASIDE) remove_frames(output);
    for (const std::string& name : entries(aside, is_frame_name)) {
      if (step == REPLACED)
        unlinkat(aside, name.c_str(), 0);
      else
        renameat(aside, name.c_str(), output, name.c_str());
    }
    close(aside);
    unlinkat(temporary, step, AT_REMOVEDIR);
  }
}

// Removes the temporaries in `folder` that no live run holds locked (and,
// beside an output, that are the user's): a file, or a folder with the
// frames in it, which inside the output `folder` are first settled.
static void remove_stale_temporaries(int folder, bool output) {
  for (const std::string& name : entries(folder, is_temporary_name)) {
    int fd = openat(folder, name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0) continue;
    if (fstat(fd, &status) == 0 && (output || status.st_uid == geteuid()) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (S_ISREG(status.st_mode)) {
        unlinkat(folder, name.c_str(), 0);
      } else if (S_ISDIR(status.st_mode)) {
        if (output) settle(folder, fd);
        remove_frames(fd);
        unlinkat(folder, name.c_str(), AT_REMOVEDIR);
      }
    }
    close(fd);
  }
}

bool frame_folder::fail(const std::string& name, const char* what, int error) {
  errno = error;
  if (!failed_) report_system_error(what, name);
  failed_ = true;
  discard();
  return false;
}

bool frame_folder::fail(int error) { return fail(path_, "write", error); }

bool frame_folder::open(const std::string& path) {
  // "DIR/" is the folder DIR, to be made as DIR is.
  path_ = path;
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  struct stat status;
  if (stat(path_.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode))
      return fail(path_, "create the folder", ENOTDIR);
    existed_ = true;
    folder_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return fail();
    if (flock(folder_, LOCK_EX | LOCK_NB) != 0) {
      std::fprintf(stderr, "zcube-shot: %s: waiting for another run into it\n",
                   path_.c_str());
      while (flock(folder_, LOCK_EX) != 0)
        if (errno != EINTR) return fail();
    }
  } else {
    // A link to nothing makes its target, as a file written through it
    // would.
    std::string target;
    int descriptor;
    if (errno != ENOENT || !follow_links(path_, target, descriptor) ||
        (folder_ = open_folder_of(target, base_)) < 0)
      return fail(path_, "create the folder");
  }
  remove_stale_temporaries(folder_, existed_);
  signals_held held;
  if (!make_temporary(temporary_, [&](const char* name) {
        return mkdirat(folder_, name, existed_ ? 0700 : 0777) == 0;
      }))
    return fail(path_, existed_ ? "write" : "create the folder");
  temporary_fd_ = openat(folder_, temporary_, FOLDER_FLAGS);
  if (temporary_fd_ < 0) return fail();
  flock(temporary_fd_, LOCK_EX | LOCK_NB);
  remove_on_signal(folder_, temporary_, temporary_fd_);
  return true;
}

bool frame_folder::add(const shown_frame& frame) {
  if (failed_) return false;
  char name[FRAME_NAME_SIZE];
  format_frame_name(name, written_, FRAME_NUMBER_MIN_WIDTH);
  std::string shown_name = path_ + "/" + name;
  std::vector<uint8_t> bytes;
  if (!encode_png(frame, png_layout{}, bytes))
    return fail(shown_name, "write", ENOMEM);
  int fd = openat(temporary_fd_, name,
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(shown_name);
  ++written_;
  if (!write_all(fd, bytes.data(), bytes.size())) {
    int error = errno;
    close(fd);
    return fail(shown_name, "write", error);
  }
  return close(fd) == 0 || fail(shown_name);
}

// Renames the first `count` frames from their names as written in the
// temporary folder to their names in `folder`, which may be the same.
static bool move_frames(int temporary, int folder, int width, size_t count) {
  char written[FRAME_NAME_SIZE], placed[FRAME_NAME_SIZE];
  for (size_t i = 0; i < count; ++i) {
    format_frame_name(written, i, FRAME_NUMBER_MIN_WIDTH);
    format_frame_name(placed, i, width);
    if ((temporary != folder || std::strcmp(written, placed) != 0) &&
        renameat(temporary, written, folder, placed) != 0)
      return false;
  }
  return true;
}

bool frame_folder::finish() {
  if (failed_) return false;
  signals_held held;
  width_ = frame_number_width(written_);
  if (existed_) {
    if (!swap_in()) return false;
  } else {
    if (!move_frames(temporary_fd_, temporary_fd_, width_, written_))
      return fail(path_, "create the folder");
    if (signals_held::signal_waiting()) {
      failed_ = true;
      discard();
      return false;
    }
    if (renameat2(folder_, temporary_, folder_, base_.c_str(),
                  RENAME_NOREPLACE) != 0 &&
        (errno != EINVAL ||
         renameat(folder_, temporary_, folder_, base_.c_str()) != 0))
      return fail(path_, "create the folder");
  }
  temporary_[0] = '\0';
  remove_nothing_on_signal();
  held.keep();
  return true;
}

// Whether `name` is one of the frames this run puts in place.
static bool this_runs_frame(const char* name, int width, size_t written) {
  const char* digits;
  size_t count;
  return frame_number_of(name, digits, count) && count == size_t(width) &&
         std::strtoull(digits, nullptr, 10) < written;
}

bool frame_folder::swap_in() {
  std::vector<std::string> aside_names;
  for (const std::string& name : entries(folder_, is_frame_name)) {
    struct stat status;
    if (fstatat(folder_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    bool ours = this_runs_frame(name.c_str(), width_, written_);
    // A folder in a frame's place is the user's, not an earlier frame.
    if (ours && S_ISDIR(status.st_mode))
      return fail(path_ + "/" + name, "write", EISDIR);
    if (ours || S_ISREG(status.st_mode)) aside_names.push_back(name);
  }
  int aside = -1;
  if (mkdirat(temporary_fd_, SETTING_ASIDE, 0700) != 0 ||
      (aside = openat(temporary_fd_, SETTING_ASIDE, FOLDER_FLAGS)) < 0)
    return fail();
  bool moved = true;
  for (const std::string& name : aside_names)
    moved = moved && renameat(folder_, name.c_str(), aside, name.c_str()) == 0;
  close(aside);
  moved =
      moved &&
      renameat(temporary_fd_, SETTING_ASIDE, temporary_fd_, SET_ASIDE) == 0 &&
      move_frames(temporary_fd_, folder_, width_, written_);
  // A signal before all is in ends the run with the folder as it was.
  bool signalled = moved && signals_held::signal_waiting();
  moved = moved && !signalled &&
          renameat(temporary_fd_, SET_ASIDE, temporary_fd_, REPLACED) == 0;
  int error = errno;
  // Finishes the swap, or undoes it, as for a run killed at this point.
  settle(folder_, temporary_fd_);
  if (moved) {
    unlinkat(folder_, temporary_, AT_REMOVEDIR);
    return true;
  }
  failed_ = signalled;  // then nothing is said: the signal ends the run
  return fail(error);
}

void frame_folder::discard() {
  if (temporary_[0]) {
    signals_held held;
    // Under either name: a failure may come while the names are widened.
    char name[FRAME_NAME_SIZE];
    for (size_t i = 0; i < written_; ++i) {
      format_frame_name(name, i, FRAME_NUMBER_MIN_WIDTH);
      unlinkat(temporary_fd_, name, 0);
      format_frame_name(name, i, width_);
      unlinkat(temporary_fd_, name, 0);
    }
    unlinkat(folder_, temporary_, AT_REMOVEDIR);
    temporary_[0] = '\0';
    remove_nothing_on_signal();
  }
  if (temporary_fd_ >= 0) close(temporary_fd_);
  if (folder_ >= 0) close(folder_);
  temporary_fd_ = folder_ = -1;
}
