// The program's own entry point, called by the start-up code once the
// machine is set up; when it returns, the program ends.
#pragma once

extern "C" void dos_main();
