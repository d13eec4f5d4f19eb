/*
 * Owns the single machine, built on first use; a reset invalidates references to the old one.
 */
#include "platform/virtual/pc.h"

#include <memory>

static std::unique_ptr<virtual_pc> machine;

virtual_pc& reset_pc(emulated_clock* clock) {
  machine = std::make_unique<virtual_pc>();
  if (clock) machine->clock = clock;
  // Attaching reads the clock, so the clock is chosen first.
  machine->vga.attach(machine->clock, &machine->screen);
  return *machine;
}

virtual_pc& the_pc() {
  if (!machine) reset_pc();
  return *machine;
}
