/*
 * Runs the demo between starting the frame count and reporting it.
 */
#include "driver/demo.h"
#include "platform/dos/frame_count.h"
#include "platform/dos/start.h"

extern "C" void dos_main() {
  start_frame_count();
  demo_main();
  report_frame_count();
}
