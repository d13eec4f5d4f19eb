// The whole run of the program: start-up dialogue, set-up, frame loop and
// shutdown. Each platform's entry point calls it.
#pragma once

void demo_main();
