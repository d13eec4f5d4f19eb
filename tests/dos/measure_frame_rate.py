#!/usr/bin/env python3
"""Frame cost and frame rate of ZCUBE.COM in DOSBox, for period PCs.

Runs the benchmark build ZCUBEB.COM, which is ZCUBE.COM's code turning the
cube by itself, in two ways:

- Every orientation: ZCUBEB FIRST COUNT draws the frames of the 65,536
  orientations with each retrace wait ending at once, and times every frame
  with the PC's 8253 timer while interrupts are held off. At a fixed cycle
  rate of C cycles per millisecond a timer tick is C / 1193.182 cycles, and
  DOSBox's normal core charges one cycle per instruction and per iteration
  of a string instruction, so a frame's ticks give its instructions. The
  run also times the timer's own reading and two pieces of code of known
  length, to check that conversion. From each frame's cost follow the
  frames per second a PC of each cycle count holds: a frame takes a whole
  number of refresh periods of 1/70.086 s. Each frame also reports the
  bytes it wrote to display memory.
- One fixed path: ZCUBEB alone turns the cube by two steps of yaw and one of
  pitch per frame, with the real retrace wait, counts the frames it shows
  over ten seconds of the PC's own timer and prints the count, and the
  bytes its frames wrote to display memory.

Both leave out the bytes of each run's first two frames, which are copied
whole (the second over the first one's background of colour 255).

Usage: measure_frame_rate.py ZCUBEB.COM [CYCLES...]
"""

import concurrent.futures
import math
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dosbox_session import DosBoxSession  # noqa: E402

TIMER_HZ = 1193182
BIOS_TICK_HZ = TIMER_HZ / 65536
REFRESH_HZ = 70.086
MACHINES = {3000: "DOSBox's default", 6000: "386DX-33",
            25000: "486DX2-66", 50000: "Pentium 90"}
ORIENTATIONS = 65536
# For the estimates: DOSBox's cycles per millisecond likened to each
# processor, and the time of one 32-bit write to display memory, slowest
# and fastest card, as emulators model period VGA cards (8-bit ISA; 16-bit
# ISA: PVGA1A or OTI-067 to ET4000AX, TVGA8900 or CL-GD54xx; VESA local
# bus).
REAL_PCS = [("386DX-33", 6000), ("486DX2-66", 25000)]
BUSES = [("8-bit ISA VGA", (3840, 2880)), ("16-bit ISA VGA", (1920, 720)),
         ("VLB VGA", (242, 121))]
# The orientations are timed at this many cycles per millisecond, close to
# what DOSBox's normal core keeps up with: a tick is 41.9 cycles.
SWEEP_CYCLES = 50000
SWEEP_RUNS = max(1, min(12, os.cpu_count() or 1))


def run(program, command, output, cycles, timeout):
    with tempfile.TemporaryDirectory() as folder:
        key = os.path.join(folder, "KEY.TXT")
        with open(key, "w") as f:
            f.write(" ")
        # The key for the prompt comes from a file and the results go to
        # one, so the run needs no input at all.
        with DosBoxSession({"ZCUBEB.COM": program, "KEY.TXT": key},
                           [f"{command} < KEY.TXT > {output}"],
                           cycles=cycles) as session:
            session.wait_for_exit(timeout=timeout)
            return session.file(output).decode("ascii", "replace")


def count_frames(program, cycles):
    text = run(program, "ZCUBEB", "RESULT.TXT", cycles, 120)
    found = re.search(r"(\d+) frames in (\d+) timer ticks\r?\n"
                      r"(\d+) bytes to display memory in (\d+) frames, "
                      r"worst (\d+)", text)
    if not found:
        raise RuntimeError(f"no frame count at {cycles} cycles: {text!r}")
    frames, ticks = int(found[1]), int(found[2])
    display = (int(found[3]) / max(1, int(found[4])), int(found[5]))
    return frames, ticks, frames * BIOS_TICK_HZ / ticks, display


def display_memory(mean, worst):
    return (f"display memory: mean {mean:,.0f} bytes, worst {worst:,} bytes "
            "per frame")


def time_orientations(program, first, count):
    """Ticks and display bytes of each frame, and the calibration: name ->
    (length, ticks)."""
    text = run(program, f"ZCUBEB {first} {count}", "COSTS.TXT",
               SWEEP_CYCLES, 3600)
    calibration = {}
    for name, length, ticks, runs in re.findall(
            r"^(reading|loop|rep) (\d+) (\d+) (\d+)\r?$", text, re.M):
        calibration[name] = (int(length), int(ticks) / int(runs))
    frames = [(int(t), int(b)) for t, b in
              re.findall(r"^(\d+) (\d+)\r?$", text, re.M)]
    if len(calibration) != 3 or len(frames) != count:
        raise RuntimeError(f"orientations {first}..{first + count - 1}: "
                           f"{len(frames)} frames timed, output {text[:300]!r}")
    return [t for t, _ in frames], [b for _, b in frames], calibration


def sweep(pool, program):
    """Cycles of every orientation's frame, index yaw * 256 + pitch."""
    bounds = [ORIENTATIONS * i // SWEEP_RUNS for i in range(SWEEP_RUNS + 1)]
    parts = [pool.submit(time_orientations, program, start, end - start)
             for start, end in zip(bounds, bounds[1:])]
    return parts


def cycles_of(ticks, reading):
    return (ticks - reading) * SWEEP_CYCLES * 1000 / TIMER_HZ


def report_sweep(parts, machines):
    ticks, display_bytes, steady, calibrations = [], [], [], []
    for part in parts:
        part_ticks, part_bytes, calibration = part.result()
        steady += range(len(ticks) + 2, len(ticks) + len(part_ticks))
        ticks += part_ticks
        display_bytes += part_bytes
        calibrations.append(calibration)
    reading = sum(c["reading"][1] for c in calibrations) / len(calibrations)
    for name, what in (("loop", "instructions of a DEC/JNZ loop"),
                       ("rep", "iterations of REP LODSB")):
        length = calibrations[0][name][0]
        measured = [cycles_of(c[name][1], reading) for c in calibrations]
        print(f"timer check: {length:,} {what} measured as "
              f"{min(measured):,.0f} to {max(measured):,.0f} cycles")
    costs = [cycles_of(t, reading) for t in ticks]
    worst = max(range(ORIENTATIONS), key=lambda i: costs[i])
    best = min(range(ORIENTATIONS), key=lambda i: costs[i])
    mean = sum(costs) / ORIENTATIONS
    resolution = SWEEP_CYCLES * 1000 / TIMER_HZ
    print(f"worst {costs[worst]:,.0f} cycles per frame "
          f"(yaw {worst // 256}, pitch {worst % 256}), mean {mean:,.0f}")
    print(f"best {costs[best]:,.0f} (yaw {best // 256}, pitch {best % 256}); "
          f"each frame timed to ±{resolution:.0f} cycles, at "
          f"cycles=fixed {SWEEP_CYCLES}")
    steady_bytes = [display_bytes[i] for i in steady]
    print(display_memory(sum(steady_bytes) / len(steady_bytes),
                         max(steady_bytes)) + ", in the sweep's order")
    print()
    print("| cycles (fixed) | like | cycles per refresh period | periods, "
          "worst frame | frames/s at every orientation | frames/s over all "
          "orientations |")
    print("|---|---|---|---|---|---|")
    for count in machines:
        budget = count * 1000 / REFRESH_HZ
        periods = [math.ceil(c / budget) for c in costs]
        print(f"| {count} | {MACHINES.get(count, '')} | {budget:,.0f} "
              f"| {max(periods)} | {REFRESH_HZ / max(periods):.2f} "
              f"| {REFRESH_HZ * ORIENTATIONS / sum(periods):.2f} |")
    print()
    report_real_pcs([costs[i] for i in steady], steady_bytes)


def report_real_pcs(costs, display_bytes):
    """Estimated frame rates of real PCs from the measured frames.

    A frame's processor work is its DOSBox cycles less the copy's REP MOVSD
    iterations, at the cycle rate DOSBox likens to the processor; its
    display writes take the card's bus time per double word. A frame takes
    a whole number of refresh periods."""
    print("Estimates for real PCs (not measured on them): processor work "
          "at DOSBox's likening (cycles per ms), display writes at the "
          "bus times of period VGA cards per 32-bit write, slowest to "
          "fastest card; frames/s held at every orientation, and over all "
          "orientations in turn:")
    print()
    print("| PC | " + " | ".join(name for name, _ in BUSES) + " |")
    print("|---|" + "---|" * len(BUSES))
    period_ms = 1000 / REFRESH_HZ
    for pc, cycles_per_ms in REAL_PCS:
        cells = []
        for _, (slow_ns, fast_ns) in BUSES:
            rates = []
            for ns in (slow_ns, fast_ns):
                periods = [math.ceil(((c - b / 4) / cycles_per_ms
                                      + b / 4 * ns / 1e6) / period_ms)
                           for c, b in zip(costs, display_bytes)]
                rates.append((REFRESH_HZ / max(periods),
                              REFRESH_HZ * len(periods) / sum(periods)))
            cells.append(f"{rates[0][0]:.1f}–{rates[1][0]:.1f} "
                         f"({rates[0][1]:.1f}–{rates[1][1]:.1f})")
        print(f"| {pc} | " + " | ".join(cells) + " |")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip())
    program = os.path.abspath(sys.argv[1])
    cycles = [int(c) for c in sys.argv[2:]] or sorted(MACHINES)
    machines = sorted(set(cycles) | set(MACHINES))
    # Each run keeps its own emulated time, so they can share the host.
    with concurrent.futures.ThreadPoolExecutor(
            SWEEP_RUNS + len(cycles)) as pool:
        parts = sweep(pool, program)
        counts = [pool.submit(count_frames, program, c) for c in cycles]
        report_sweep(parts, machines)
        print()
        print("One path (yaw +2, pitch +1 per frame), with the retrace wait:")
        print()
        print("| cycles (fixed) | like | frames | timer ticks | frames/s |")
        print("|---|---|---|---|---|")
        displays = []
        for count, result in zip(cycles, counts):
            frames, ticks, rate, display = result.result()
            displays.append(display)
            print(f"| {count} | {MACHINES.get(count, '')} | {frames} "
                  f"| {ticks} | {rate:.1f} |")
        # The frames shown differ with the cycles, so each run's own mean;
        # the path is the same.
        print()
        for count, (mean, worst) in zip(cycles, displays):
            print(display_memory(mean, worst) + f", on the path at {count}")


if __name__ == "__main__":
    main()
