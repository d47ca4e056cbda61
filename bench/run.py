#!/usr/bin/env python3
"""The benchmark suite of `make bench`: the real program on private X servers,
against the floor of any GTK 3 program (bench/floor.cpp) and against a peer
(Debian's xinput_calibrator in --fake mode), plus the core costs with Google
Benchmark. Prints one table of medians, each with its ratio to a reference
measured in the same run, and the goals each is read against.

    run.py --build DIR [--smoke] [--table FILE]

DIR is the build directory (its ostrevan and bench/ programs are used).
--smoke makes one repetition of each measurement, with few presses and a
short idle window: it checks that everything runs and that the table is
complete, and its figures mean nothing. --table also writes the table to
FILE. No time is ever checked: the exit status is 1 only when a measurement
could not be made at all.

The machines are shared and noisy, so every figure is a median over several
runs, and the programs take turns in each round so that a busy moment hurts
them alike.
"""

import argparse
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

GTK_BACKGROUND = "f6f5f4"  # the default theme's window background, (246, 245, 244)
PEER_BACKGROUND = "bebebe"  # xinput_calibrator's grey
PEER_CROSS = "ff0000"  # the red cross it draws on its first target

MONITOR = (1920, 1080)
LAYOUTS = {
    1: [(1920, 1080, 0, 0)],
    2: [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)],
    4: [(1920, 1080, 0, 0), (1920, 1080, 1920, 0), (1920, 1080, 0, 1080), (1920, 1080, 1920, 1080)],
}
REPORT_LINES_PER_SET = 11


class Settings:
    def __init__(self, smoke):
        self.smoke = smoke
        self.start_rounds = 1 if smoke else 15
        self.press_count = 10 if smoke else 200
        self.press_gap_ms = 50
        self.memory_rounds = 1 if smoke else 3
        self.memory_results = 10 if smoke else 2000
        self.idle_seconds = 1 if smoke else 10
        self.settle_seconds = 0.5 if smoke else 1.0
        self.core_repetitions = 1 if smoke else 9
        self.core_min_time = 0.01 if smoke else 0.2


class Programs:
    def __init__(self, build):
        self.ostrevan = os.path.join(build, "ostrevan")
        self.floor = os.path.join(build, "bench", "bench_floor")
        self.xwatch = os.path.join(build, "bench", "bench_xwatch")
        self.core = os.path.join(build, "bench", "bench_core")
        self.xpress = os.path.join(build, "bench", "bench_xpress")
        self.peer = shutil.which("xinput_calibrator")
        for path in (self.ostrevan, self.floor, self.xwatch, self.core, self.xpress):
            if not os.access(path, os.X_OK):
                raise SystemExit("run.py: %s is missing: build with make bench" % path)
        if not self.peer:
            raise SystemExit("run.py: xinput_calibrator is missing: scripts/install-deps bench installs it")


def log(text):
    sys.stderr.write("bench: %s\n" % text)
    sys.stderr.flush()


# ---- programs on a session ----


class Watched:
    """A program started through `xwatch start`: up and painted once the
    constructor returns."""

    def __init__(self, programs, session, args, windows, colour=GTK_BACKGROUND, pixels=(), stdout=None):
        command = [programs.xwatch, "start", "--colour", colour]
        for geometry in windows:
            command += ["--window"] + [str(v) for v in geometry]
        for x, y, rgb in pixels:
            command += ["--pixel", str(x), str(y), rgb]
        if stdout:
            command += ["--stdout", stdout]
        self._errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command + ["--"] + list(args), env=session.env(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self._errors, text=True)
        fields = self.process.stdout.readline().split()
        if not fields or fields[0] != "ready":
            self.process.wait()
            self._errors.seek(0)
            raise RuntimeError("%s did not come up: %s" % (args[0], self._errors.read().decode(errors="replace")))
        self.ms = float(fields[1])
        self.mapped_ms = float(fields[2])
        self.pid = int(fields[3])
        self.windows = fields[4:4 + len(windows)]
        self.checks, self.polls = int(fields[-2]), int(fields[-1])

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(30)
        self._errors.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


def peer_args(programs):
    return [programs.peer, "--fake"]


def peer_window(layout):
    """The peer maps one window over the whole desktop and draws its first
    cross an eighth of the way in."""
    width = max(m[0] + m[2] for m in layout)
    height = max(m[1] + m[3] for m in layout)
    return [(width, height, 0, 0)], [(width // 8, height // 8, PEER_CROSS)]


class Session:
    """A private X server with the layout, on which one floor has already
    run. The first GTK program on a display picks its visuals by loading
    OpenGL (Mesa's llvmpipe, some 50 MiB resident) and leaves its choice on
    the root window (GDK_VISUALS) for every later one, as on any desktop; the
    floor would pay for that, ostrevan turns it off. The first-on-a-display
    case is measured on its own (measure_first_on_display)."""

    def __init__(self, xharness, programs, layout):
        self._session = xharness.XSession(layout)
        self._programs = programs
        self._layout = layout

    def __enter__(self):
        session = self._session.__enter__()
        try:
            Watched(self._programs, session, [self._programs.floor], self._layout).stop()
            between_runs()
        except BaseException:
            self._session.__exit__(None, None, None)
            raise
        return session

    def __exit__(self, *exc):
        return self._session.__exit__(*exc)


def between_runs():
    # The window manager unmanages the last program's windows.
    time.sleep(0.15)


# ---- /proc ----


def proc_status(pid):
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            values[name] = value.split()
    return values


def peak_resident_mib(pid):
    return int(proc_status(pid)["VmHWM"][0]) / 1024.0


def cpu_ms(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    utime, stime = int(fields[11]), int(fields[12])  # fields 14 and 15 of stat(5)
    return (utime + stime) * 1000.0 / os.sysconf("SC_CLK_TCK")


def context_switches(pid):
    """Voluntary and involuntary context switches of every thread."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            values = proc_status_path("/proc/%d/task/%s/status" % (pid, task))
        except FileNotFoundError:
            continue
        total += int(values["voluntary_ctxt_switches"][0]) + int(values["nonvoluntary_ctxt_switches"][0])
    return total


def proc_status_path(path):
    values = {}
    with open(path) as status:
        for line in status:
            name, _, value = line.partition(":")
            values[name] = value.split()
    return values


def thread_count(pid):
    return len(os.listdir("/proc/%d/task" % pid))


# ---- measurements ----


def measure_start_up(programs, settings, xharness):
    """Start-up per layout: medians of ms from exec to every window up and
    painted, for ostrevan, the floor and the peer."""
    results = {}
    for count, layout in LAYOUTS.items():
        log("start-up on %d monitor%s (%d rounds)" % (count, "" if count == 1 else "s", settings.start_rounds))
        times = {"ostrevan": [], "floor": [], "peer": [], "peer mapped": []}
        peer_windows, peer_pixels = peer_window(layout)
        runs = [
            ("ostrevan", lambda s: Watched(programs, s, [programs.ostrevan], layout)),
            ("floor", lambda s: Watched(programs, s, [programs.floor], layout)),
            ("peer", lambda s: Watched(programs, s, peer_args(programs), peer_windows, PEER_BACKGROUND, peer_pixels)),
        ]
        with Session(xharness, programs, layout) as session:
            # One round to warm the caches, not counted.
            for rnd in range(-1, settings.start_rounds):
                order = runs[rnd % len(runs):] + runs[:rnd % len(runs)] if rnd >= 0 else runs
                for name, start in order:
                    with start(session) as watched:
                        if rnd >= 0:
                            times[name].append(watched.ms)
                            if name == "peer":
                                times["peer mapped"].append(watched.mapped_ms)
                    between_runs()
        results[count] = {name: statistics.median(v) for name, v in times.items()}
        results[count]["rounds"] = settings.start_rounds
    return results


def target_arguments(layout, xharness_reference):
    _, sp = xharness_reference.targets(layout[1])
    arguments = []
    for x, y in sp:
        arguments += ["--at", str(int(round(x))), str(int(round(y)))]
    return arguments


def count_lines(path):
    with open(path, "rb") as out:
        return out.read().count(b"\n")


def wait_for_lines(path, count, timeout=300):
    deadline = time.monotonic() + timeout
    while count_lines(path) < count:
        if time.monotonic() > deadline:
            raise RuntimeError("%s has %d lines, not %d, after %ds" % (path, count_lines(path), count, timeout))
        time.sleep(0.05)


def measure_presses(programs, settings, xharness, reference):
    """Press to repaint on the calibration monitor: every latency in ms,
    for ostrevan (until its new overlay line shows) and the floor (until it
    has repainted)."""
    layout = LAYOUTS[2]
    targets = target_arguments(layout, reference)
    latencies = {}
    log("press to repaint: %d presses each" % settings.press_count)
    with Session(xharness, programs, layout) as session, tempfile.TemporaryDirectory() as scratch:
        for name, args, overlay in (("ostrevan", [programs.ostrevan], True), ("floor", [programs.floor], False)):
            out = os.path.join(scratch, name + ".out")
            with Watched(programs, session, args, layout, stdout=out) as watched:
                command = [programs.xwatch, "press", watched.windows[1], str(settings.press_count), "--gap",
                           str(settings.press_gap_ms)] + targets + (["--overlay"] if overlay else [])
                done = subprocess.run(command, env=session.env(), capture_output=True, text=True, timeout=600)
                if done.returncode != 0:
                    raise RuntimeError("presses on %s failed: %s" % (name, done.stderr.strip()))
                latencies[name] = [float(v) / 1000.0 for v in done.stdout.split()]
                if overlay:
                    wait_for_lines(out, settings.press_count // 5 * REPORT_LINES_PER_SET, 60)
            between_runs()
    return latencies


def measure_memory_and_idle(programs, settings, xharness, reference):
    """Peak resident size after start and after the stored results, and CPU
    time and wake-ups over an idle window, per program: lists over rounds."""
    layout = LAYOUTS[2]
    targets = target_arguments(layout, reference)
    presses = settings.memory_results * 5
    keys = ("peak_start", "peak_results", "idle_cpu_ms", "idle_wakeups", "threads")
    found = {name: {k: [] for k in keys} for name in ("ostrevan", "floor", "peer")}
    peer_windows, peer_pixels = peer_window(layout)
    log("memory and idle: %d rounds, %d s idle, %d presses" % (settings.memory_rounds, settings.idle_seconds, presses))
    with Session(xharness, programs, layout) as session, tempfile.TemporaryDirectory() as scratch:
        for rnd in range(settings.memory_rounds):
            for name in ("ostrevan", "floor", "peer"):
                out = os.path.join(scratch, "%s-%d.out" % (name, rnd))
                if name == "peer":
                    watched = Watched(programs, session, peer_args(programs), peer_windows, PEER_BACKGROUND,
                                      peer_pixels, stdout=out)
                else:
                    watched = Watched(programs, session, [programs.ostrevan if name == "ostrevan" else programs.floor],
                                      layout, stdout=out)
                with watched:
                    pid = watched.pid
                    time.sleep(settings.settle_seconds)
                    record = found[name]
                    record["peak_start"].append(peak_resident_mib(pid))
                    record["threads"].append(thread_count(pid))
                    cpu0, switches0 = cpu_ms(pid), context_switches(pid)
                    time.sleep(settings.idle_seconds)
                    record["idle_cpu_ms"].append(cpu_ms(pid) - cpu0)
                    record["idle_wakeups"].append(context_switches(pid) - switches0)
                    if name == "peer":
                        # It finishes after four touches: it has no results to store.
                        continue
                    command = [programs.xwatch, "press", watched.windows[1], str(presses), "--pace", "5"] + targets
                    done = subprocess.run(command, env=session.env(), capture_output=True, text=True, timeout=1800)
                    if done.returncode != 0:
                        raise RuntimeError("presses on %s failed: %s" % (name, done.stderr.strip()))
                    if name == "ostrevan":
                        wait_for_lines(out, settings.memory_results * REPORT_LINES_PER_SET)
                    time.sleep(settings.settle_seconds)
                    record["peak_results"].append(peak_resident_mib(pid))
                between_runs()
    return found


def measure_first_on_display(programs, settings, xharness):
    """Start-up and peak resident size of the first GTK program on a fresh
    display (a kiosk or a bare X session), where GTK would pick its visuals
    by loading OpenGL: ostrevan, which turns that off, and the floor, which
    does not. Lists over rounds, each program on a server of its own."""
    layout = LAYOUTS[2]
    found = {name: {"ms": [], "peak": []} for name in ("ostrevan", "floor")}
    log("first GTK program on a display: %d rounds" % settings.memory_rounds)
    for _ in range(settings.memory_rounds):
        for name, program in (("ostrevan", programs.ostrevan), ("floor", programs.floor)):
            with xharness.XSession(layout) as session, Watched(programs, session, [program], layout) as watched:
                time.sleep(settings.settle_seconds)
                found[name]["ms"].append(watched.ms)
                found[name]["peak"].append(peak_resident_mib(watched.pid))
    return found


def measure_core(programs, settings):
    log("core costs (Google Benchmark, %d repetitions)" % settings.core_repetitions)
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = [programs.core, "--benchmark_min_time=%g" % settings.core_min_time,
                   "--benchmark_out=" + out.name, "--benchmark_out_format=json"]
        if settings.core_repetitions > 1:
            command += ["--benchmark_repetitions=%d" % settings.core_repetitions,
                        "--benchmark_report_aggregates_only=true"]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        report = json.load(open(out.name))
    medians = {}
    for run in report["benchmarks"]:
        if settings.core_repetitions > 1 and run.get("aggregate_name") != "median":
            continue
        name = run["run_name"] if "run_name" in run else run["name"]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        medians[name] = run["real_time"] * scale  # ms
    return medians


# ---- the table ----


def ms(value):
    if value is None:
        return "-"
    if value < 0.1:
        return "%.1f µs" % (value * 1000)
    if value < 10:
        return "%.2f ms" % value
    return "%.1f ms" % value


def mib(value):
    return "%.1f MiB" % value


def ratio(value, ref):
    if value is None or ref is None:
        return "-"
    if ref == 0:
        return "n/a (0)" if value else "1.00 (both 0)"
    return "%.2f" % (value / ref)


class Table:
    HEADER = ("Measure", "ostrevan", "Reference", "Reference value", "Ratio", "Goal", "Verdict")

    def __init__(self, smoke):
        self.rows = []
        self.smoke = smoke

    def add(self, measure, value, reference, ref_value, rat, goal="", met=None):
        if met is None or not goal:
            verdict = ""
        elif self.smoke:
            verdict = "(smoke)"
        else:
            verdict = "met" if met else "MISSED"
        self.rows.append((measure, value, reference, ref_value, rat, goal, verdict))

    def text(self):
        widths = [max(len(r[i]) for r in self.rows + [self.HEADER]) for i in range(len(self.HEADER))]
        line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
        out = [line(self.HEADER), "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
        out += [line(r) for r in self.rows]
        return "\n".join(out)


def build_table(settings, start, first, presses, memory, core):
    table = Table(settings.smoke)
    for count in sorted(start):
        s = start[count]
        label = "Start-up, %d monitor%s (median of %d)" % (count, "" if count == 1 else "s", s["rounds"])
        table.add(label, ms(s["ostrevan"]), "floor", ms(s["floor"]), ratio(s["ostrevan"], s["floor"]),
                  "≤ 1.1 × floor", s["ostrevan"] <= 1.1 * s["floor"])
        table.add("", "", "peer (painted)", ms(s["peer"]), ratio(s["ostrevan"], s["peer"]))
        table.add("", "", "peer (mapped only)", ms(s["peer mapped"]), ratio(s["ostrevan"], s["peer mapped"]))

    first_med = lambda name, key: statistics.median(first[name][key])
    rounds = len(first["ostrevan"]["ms"])
    table.add("Start-up, first GTK program on the display, 2 monitors (median of %d)" % rounds,
              ms(first_med("ostrevan", "ms")), "floor, first on its display", ms(first_med("floor", "ms")),
              ratio(first_med("ostrevan", "ms"), first_med("floor", "ms")))
    table.add("Peak resident (VmHWM), first GTK program on the display (median of %d)" % rounds,
              mib(first_med("ostrevan", "peak")), "floor, first on its display", mib(first_med("floor", "peak")),
              ratio(first_med("ostrevan", "peak"), first_med("floor", "peak")), "≤ 1.1 × floor",
              first_med("ostrevan", "peak") <= 1.1 * first_med("floor", "peak"))

    o, f = presses["ostrevan"], presses["floor"]
    n = len(o)
    table.add("Press to repaint, median of %d" % n, ms(statistics.median(o)), "floor", ms(statistics.median(f)),
              ratio(statistics.median(o), statistics.median(f)), "≤ 16 ms", statistics.median(o) <= 16)
    table.add("Press to repaint, worst of %d" % n, ms(max(o)), "floor", ms(max(f)), ratio(max(o), max(f)),
              "≤ 16 ms", max(o) <= 16)

    table.add("Solve, with its 11 report lines", ms(core["Solve"]), "plain doubles + snprintf",
              ms(core["SolvePlainDoubles"]), ratio(core["Solve"], core["SolvePlainDoubles"]))
    background = core["PaintBackground"]
    for lines in (0, 100, 2000):
        value = core["PaintCalibration/%d" % lines]
        goal, met = ("< 2 ms", value < 2) if lines == 2000 else ("", None)
        table.add("Paint calibration canvas 1920x1080, %d results" % lines, ms(value), "background fill 1920x1080",
                  ms(background), ratio(value, background), goal, met)
    per_line = (core["PaintCalibration/2000"] - core["PaintCalibration/100"]) / 1900
    per_visible = (core["PaintCalibration/100"] - core["PaintCalibration/0"]) / 100
    table.add("  per result: results 1-100 (72 lines fit) / 101-2000", "%s / %s" % (ms(per_visible), ms(per_line)),
              "", "", "")

    med = lambda name, key: statistics.median(memory[name][key])
    rounds = len(memory["ostrevan"]["peak_start"])
    table.add("Peak resident (VmHWM) after start (median of %d)" % rounds, mib(med("ostrevan", "peak_start")),
              "floor", mib(med("floor", "peak_start")), ratio(med("ostrevan", "peak_start"), med("floor", "peak_start")),
              "≤ 1.1 × floor", med("ostrevan", "peak_start") <= 1.1 * med("floor", "peak_start"))
    table.add("", "", "peer", mib(med("peer", "peak_start")),
              ratio(med("ostrevan", "peak_start"), med("peer", "peak_start")))
    results = settings.memory_results
    table.add("Peak resident after %d results (%d presses)" % (results, results * 5),
              mib(med("ostrevan", "peak_results")), "floor, same presses", mib(med("floor", "peak_results")),
              ratio(med("ostrevan", "peak_results"), med("floor", "peak_results")), "≤ 1.1 × floor",
              med("ostrevan", "peak_results") <= 1.1 * med("floor", "peak_results"))
    table.add("Idle CPU (utime+stime) over %d s" % settings.idle_seconds, "%.0f ms" % med("ostrevan", "idle_cpu_ms"),
              "floor", "%.0f ms" % med("floor", "idle_cpu_ms"),
              ratio(med("ostrevan", "idle_cpu_ms"), med("floor", "idle_cpu_ms")), "≤ floor",
              med("ostrevan", "idle_cpu_ms") <= med("floor", "idle_cpu_ms"))
    table.add("", "", "peer", "%.0f ms" % med("peer", "idle_cpu_ms"),
              ratio(med("ostrevan", "idle_cpu_ms"), med("peer", "idle_cpu_ms")))
    table.add("Idle wake-ups (context switches, all threads) over %d s" % settings.idle_seconds,
              "%.0f" % med("ostrevan", "idle_wakeups"), "floor", "%.0f" % med("floor", "idle_wakeups"),
              ratio(med("ostrevan", "idle_wakeups"), med("floor", "idle_wakeups")))
    table.add("", "", "peer", "%.0f" % med("peer", "idle_wakeups"),
              ratio(med("ostrevan", "idle_wakeups"), med("peer", "idle_wakeups")))
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--table")
    args = parser.parse_args()
    programs = Programs(os.path.abspath(args.build))
    settings = Settings(args.smoke)
    os.environ["XPRESS"] = programs.xpress
    import reference
    import xharness

    started = datetime.datetime.now()
    core = measure_core(programs, settings)
    start = measure_start_up(programs, settings, xharness)
    first = measure_first_on_display(programs, settings, xharness)
    presses = measure_presses(programs, settings, xharness, reference)
    memory = measure_memory_and_idle(programs, settings, xharness, reference)
    table = build_table(settings, start, first, presses, memory, core)

    header = "ostrevan benchmarks%s, %s, %d cores (nproc), load average at the end %s" % (
        " (SMOKE: one repetition each, figures meaningless)" if settings.smoke else "",
        started.strftime("%Y-%m-%d %H:%M"), os.cpu_count(), " ".join(open("/proc/loadavg").read().split()[:3]))
    text = header + "\n\n" + table.text() + "\n"
    notes = ("\nThreads: ostrevan %s, floor %s, peer %s. Press gap %d ms. Peer: %s --fake.\n" % (
        statistics.median(memory["ostrevan"]["threads"]), statistics.median(memory["floor"]["threads"]),
        statistics.median(memory["peer"]["threads"]), settings.press_gap_ms, programs.peer))
    sys.stdout.write("\n" + text + notes)
    if args.table:
        with open(args.table, "w") as out:
            out.write(text + notes)
    if len(table.rows) == 0 or any(cell == "" for row in table.rows for cell in row[1:2] if row[0]):
        sys.stderr.write("bench: the table is incomplete\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
