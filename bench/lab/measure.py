#!/usr/bin/python3
"""measure.py STATS_FILE CMD...: runs CMD (output passed through) and writes
"wall_s cpu_s peak_rss_mb peak_threads" to STATS_FILE, sampling the process
every 5 ms."""
import resource
import subprocess
import sys
import time

stats_file, cmd = sys.argv[1], sys.argv[2:]
start = time.monotonic()
proc = subprocess.Popen(cmd)
peak_threads = peak_rss_kb = 0
while proc.poll() is None:
    try:
        with open(f"/proc/{proc.pid}/status") as status:
            for line in status:
                if line.startswith("Threads:"):
                    peak_threads = max(peak_threads, int(line.split()[1]))
                elif line.startswith("VmRSS:"):
                    peak_rss_kb = max(peak_rss_kb, int(line.split()[1]))
    except (FileNotFoundError, ProcessLookupError):
        pass
    time.sleep(0.005)
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
peak_rss_kb = max(peak_rss_kb, usage.ru_maxrss)
with open(stats_file, "w") as out:
    out.write(f"{wall:.3f} {usage.ru_utime + usage.ru_stime:.3f} {peak_rss_kb / 1024:.1f} {peak_threads}\n")
sys.exit(proc.returncode)
