// The text console: collects everything written, in order, and passes it on
// to a sink when one is attached (a terminal, a web page).
#pragma once

#include <functional>
#include <string>

struct console_device {
  std::string text;
  std::function<void(const char*)> sink;

  void write(const char* chunk) {
    text += chunk;
    if (sink) sink(chunk);
  }
};
