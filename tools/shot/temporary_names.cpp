/*
 * Builds the name template for a temporary beside an output, locks an open temporary, and clears
 * away those that dead runs left. The sweep reads the process id back out of each name, so
 * template and parser must agree on the mark, the dots and the six-character tail. An entry goes
 * only when its process no longer exists and its lock is free.
 */
#include "tools/shot/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/shot/frame_names.h"

static const char MARK[] = ".zcube-shot.";
constexpr size_t RANDOM_PART = 6;  // the XXXXXX that mktemp fills in

std::string temporary_template(const std::string& place) {
  return place + MARK + std::to_string(getpid()) + ".XXXXXX";
}

void lock_temporary(int fd) { flock(fd, LOCK_EX | LOCK_NB); }

// The process id in `name` when it is a temporary of `base`, else 0.
static pid_t creator_of(const char* name, const std::string& base) {
  const size_t mark = sizeof MARK - 1;
  size_t length = std::strlen(name);
  // The two ones stand for at least one digit and the dot after it. With base "a.png",
  // "a.png.zcube-shot.123.AbCdEf" passes and yields 123.
  if (length < base.size() + mark + 1 + 1 + RANDOM_PART ||
      base.compare(0, base.size(), name, base.size()) != 0 ||
      std::strncmp(name + base.size(), MARK, mark) != 0 ||
      name[length - RANDOM_PART - 1] != '.')
    return 0;
  long pid = 0;
  for (const char* p = name + base.size() + mark;
       p < name + length - RANDOM_PART - 1; ++p) {
    if (*p < '0' || *p > '9' || pid > 1000000000L) return 0;
    pid = pid * 10 + (*p - '0');
  }
  return pid_t(pid);
}

static bool still_running(pid_t pid) {
  // Signal 0 sends nothing and only tests for existence; EPERM means the process exists but
  // belongs to someone else.
  return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM;
}

// Whether a live run holds the temporary `name` in `folder` open and locked.
static bool held(int folder, const char* name) {
  // O_NONBLOCK keeps a FIFO of that name from stalling the open.
  int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Where the lock was free, this takes it, and the close below gives it up again.
  bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

// Removes the frames in the folder `name` (and in the folder of earlier
// frames a swap sets aside there), then the folder if that empties it.
static void remove_frame_folder(int parent, const char* name) {
  int folder =
      openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  std::vector<std::string> frames;
  // closedir closes the descriptor it reads from, so it gets a duplicate and `folder` stays usable
  // for unlinkat.
  int listed = dup(folder);
  if (DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr) {
    while (const dirent* entry = readdir(entries))
      if (is_frame_name(entry->d_name)) frames.push_back(entry->d_name);
    closedir(entries);
  } else if (listed >= 0) {
    close(listed);
  }
  for (const std::string& frame : frames) unlinkat(folder, frame.c_str(), 0);
  // This test ends the recursion after one level.
  if (std::strcmp(name, EARLIER_FRAMES) != 0)
    remove_frame_folder(folder, EARLIER_FRAMES);
  close(folder);
  unlinkat(parent, name, AT_REMOVEDIR);
}

void remove_stale_temporaries(const std::string& place) {
  size_t slash = place.rfind('/');
  // "out/a.png" splits into "out" and "a.png", "/a.png" into "/" and "a.png"; a bare "a.png" is
  // looked for in ".".
  std::string folder_name = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : place.substr(0, slash);
  std::string base =
      slash == std::string::npos ? place : place.substr(slash + 1);
  int folder = open(folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  int listed = dup(folder);
  DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!entries) {
    if (listed >= 0) close(listed);
    close(folder);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(entries)) {
    pid_t pid = creator_of(entry->d_name, base);
    // Zero marks a name that is no temporary of this output, so it must be ruled out before kill
    // sees it.
    if (pid > 0 && !still_running(pid) && !held(folder, entry->d_name))
      stale.push_back(entry->d_name);
  }
  closedir(entries);
  for (const std::string& name : stale) {
    struct stat status;
    // Links are not followed, so a symbolic link matches neither branch and stays.
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISREG(status.st_mode))
      unlinkat(folder, name.c_str(), 0);
    else if (S_ISDIR(status.st_mode))
      remove_frame_folder(folder, name.c_str());
  }
  close(folder);
}
