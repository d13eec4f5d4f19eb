// zcube on a web page: the program runs on the emulated PC, whose waits
// sleep so that the browser runs the page meanwhile.
#include "driver/demo.h"
#include "platform/web/page.h"
#include "platform/web/page_clock.h"

int main() {
  static page_clock clock;
  connect_page(reset_pc(&clock));
  demo_main();
  page_program_ended();
  return 0;
}
