#include "tools/shot/script_file.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/shot/options.h"
#include "tools/shot/output_file.h"

constexpr int MOUSE_WORD_MAX = 65535;

// Splits a line, its comment removed, into words separated by blanks. Any
// other byte, a zero byte too, belongs to a word.
static std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool read_mouse_script(const std::string& path,
                       std::deque<mouse_state>& states) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    report_system_error("read", path);
    return false;
  }
  char* buffer = nullptr;
  size_t capacity = 0;
  bool good = true;
  for (int line_number = 1; good; ++line_number) {
    ssize_t length = getline(&buffer, &capacity, file);
    if (length < 0) {
      // getline also fails without marking the file when a line does not
      // fit in memory.
      if (!std::feof(file)) {
        report_system_error("read", path);
        good = false;
      }
      break;
    }
    std::vector<std::string> words = words_of(std::string(buffer, length));
    if (words.empty()) continue;
    int values[3];
    good = words.size() == 3;
    for (size_t i = 0; good && i < 3; ++i)
      good = words[i].find('\0') == std::string::npos &&
             parse_number(words[i].c_str(), 0, MOUSE_WORD_MAX, values[i]);
    if (!good) {
      std::fprintf(stderr,
                   "zcube-shot: %s:%d: expected X Y BUTTONS, three whole "
                   "numbers 0..%d\n",
                   path.c_str(), line_number, MOUSE_WORD_MAX);
      break;
    }
    states.push_back(
        {uint16_t(values[0]), uint16_t(values[1]), uint16_t(values[2])});
  }
  std::free(buffer);
  std::fclose(file);
  return good;
}
