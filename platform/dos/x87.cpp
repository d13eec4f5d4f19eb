// The cosine and sine machine calls by the 387, for the build that computes
// the trigonometry tables at start-up (ZCUBE_DOS_X87_TABLES); ZCUBE.COM
// carries them instead and runs without a coprocessor.
#include "display/machine.h"

namespace {

// The start-up code leaves the coprocessor alone (most PCs the program runs
// on have none), so it is set up here before its first use.
void initialise_once() {
  static bool initialised;
  if (initialised) return;
  asm volatile("fninit");
  initialised = true;
}

}  // namespace

// The 387 works with a 64-bit significand; DOSBox's FPU in double
// precision. The tables come out the same with either.
double cosine(double radians) {
  initialise_once();
  double result;
  asm("fcos" : "=t"(result) : "0"(radians));
  return result;
}

double sine(double radians) {
  initialise_once();
  double result;
  asm("fsin" : "=t"(result) : "0"(radians));
  return result;
}
