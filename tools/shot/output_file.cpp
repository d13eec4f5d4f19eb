#include "tools/shot/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void report_system_error(const char* what, const std::string& name) {
  std::fprintf(stderr, "zcube-shot: cannot %s %s: %s\n", what, name.c_str(),
               std::strerror(errno));
}

static bool write_all(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t done = write(fd, bytes, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += done;
    count -= size_t(done);
  }
  return true;
}

// The permissions an ordinary new file gets; mkstemp's are owner-only.
static mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool write_file_whole(const std::string& path,
                      const std::vector<uint8_t>& bytes) {
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    report_system_error("write", path);
    return false;
  }
  bool written = fchmod(fd, new_file_mode()) == 0 &&
                 write_all(fd, bytes.data(), bytes.size());
  int saved = errno;
  if (close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (written) saved = errno;
  unlink(temporary.c_str());
  errno = saved;
  report_system_error("write", path);
  return false;
}

bool write_stdout(const uint8_t* bytes, size_t count) {
  if (std::fwrite(bytes, 1, count, stdout) == count && std::fflush(stdout) == 0)
    return true;
  report_system_error("write", "standard output");
  return false;
}
