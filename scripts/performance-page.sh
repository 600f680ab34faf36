#!/bin/bash
# Runs the benchmarks of the twenty-year practice once and writes docs/performance.md: each figure beside its
# budget and beside the bare engine's figure of the same run, with the machine's description.
# Usage: scripts/performance-page.sh [BUILD_DIR]
#   PRAXO_BENCH_PATIENTS (100000) and PRAXO_BENCH_MEMO_MB (2048) set the practice's size; the generated
#   practice is kept under /tmp for later runs. PostgreSQL runs when PRAXO_BENCH_PG_URL or PRAXO_TEST_PG_URL
#   names a server: PRAXO_PG_FSYNC=on PRAXO_PG_PORT=55433 scripts/start-test-postgres.sh starts one that flushes
#   its writes as a practice's server does (the tests' own server does not).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
patients=${PRAXO_BENCH_PATIENTS:-100000}
memo_mb=${PRAXO_BENCH_MEMO_MB:-2048}
export PRAXO_BENCH_PATIENTS=$patients PRAXO_BENCH_MEMO_MB=$memo_mb
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
server=${PRAXO_BENCH_PG_URL:-${PRAXO_TEST_PG_URL:-}}
for b in bench_practice bench_startup bench_patients; do
    [ -x "$build/bench/$b" ] || { echo "$build/bench/$b is missing: build with -DPRAXO_BENCH=ON" >&2; exit 1; }
done
[ -x "$build/bin/praxo32" ] || { echo "$build/bin/praxo32 is missing" >&2; exit 1; }

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "== bench_practice ($patients patients, $memo_mb MB of notes)"
"$build/bench/bench_practice" | tee "$logs/practice.txt" || echo "bench_practice failed" >&2
practice=$(sed -n 's/^PRACTICE //p' "$logs/practice.txt")
pg_practice=$(sed -n 's/^PRACTICE_PG //p' "$logs/practice.txt")
echo "== bench_startup (SQLite)"
"$build/bench/bench_startup" "sqlite:$practice" | tee "$logs/startup-sqlite.txt" || echo "bench_startup failed" >&2
if [ -n "$pg_practice" ]; then
    echo "== bench_startup (PostgreSQL)"
    "$build/bench/bench_startup" "$pg_practice" | tee "$logs/startup-postgresql.txt" || echo "bench_startup failed" >&2
fi
echo "== bench_patients"
"$build/bench/bench_patients" "$practice" "$patients" ${server:+"$server"} | tee "$logs/patients.txt" || echo "bench_patients failed" >&2

# The machine.
cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
cores=$(nproc)
mem=$(free -g | awk '/^Mem:/ {print $2 " GB"}')
disk_dev=$(df --output=source /tmp | tail -1)
disk=$(lsblk -ndo MODEL,ROTA,SIZE "$(lsblk -ndo PKNAME "$disk_dev" 2>/dev/null | sed 's|^|/dev/|')" 2>/dev/null |
    awk '{rota=$(NF-1); size=$NF; $NF=""; $(NF-1)=""; print $0 (rota=="1" ? "rotating" : "solid-state") ", " size}' || true)
[ -n "$disk" ] || disk="$(df -h --output=fstype,size /tmp | tail -1 | awk '{print $1 ", " $2}') ($disk_dev)"
debian=$(cat /etc/debian_version)
qt=$(dpkg-query -W -f '${Version}' libqt6core6 2>/dev/null || echo "?")
sqlite=$(dpkg-query -W -f '${Version}' libsqlite3-0 2>/dev/null || echo "?")
postgres=$(ls /usr/lib/postgresql 2>/dev/null | sort -V | tail -1)
postgres=${postgres:+$(/usr/lib/postgresql/$postgres/bin/postgres --version | awk '{print $3}')}
# A server that does not flush its writes (the test server's fsync=off) makes its writes look cheaper than
# SQLite's, which flushes every commit: the page says which it was.
flush=
[ -z "$server" ] || flush=$(PGSSLROOTCERT=${PRAXO_TEST_PG_CA:-} psql "$server" -Atc "SHOW fsync" 2>/dev/null || echo "?")

python3 - "$logs" "$patients" "$memo_mb" "$cpu" "$cores" "$mem" "$disk" "$debian" "$qt" "$sqlite" \
    "${postgres:-none}" "${flush:-?}" >docs/performance.md <<'PY'
import re, sys, os, datetime
logs, patients, memo_mb, cpu, cores, mem, disk, debian, qt, sqlite, postgres, flush = sys.argv[1:]
def read(name):
    p = os.path.join(logs, name)
    return open(p, encoding="utf-8").read() if os.path.exists(p) else ""
practice = read("practice.txt")
fig = {}
for engine, name, value in re.findall(r"^FIGURE (\S+) (\S+) (\S+)$", practice, re.M):
    fig[(engine, name)] = float(value)
def startup(text):
    m = re.search(r"median ([\d.]+) ms", text)
    r = re.search(r"resident memory after start: (.*?),", text)
    return (float(m.group(1)) if m else None, r.group(1) if r else None)
patients_txt = read("patients.txt")
sections = re.split(r"^== ", patients_txt, flags=re.M)
def ui(engine_word):
    # bench_patients heads each engine's part with the database's description.
    head = "le fichier" if engine_word == "sqlite" else "le serveur"
    for s in sections:
        if s.startswith(head):
            k = re.search(r"search dialog, one keystroke.*?: median ([\d.]+) ms.*?\n.*?\n.*?median ([\d.]+) ms", s, re.S)
            p = re.search(r"Page Down .*?: median ([\d.]+) ms.*?\n.*?\n.*?median ([\d.]+) ms", s, re.S)
            return (k and (float(k.group(1)), float(k.group(2))), p and (float(p.group(1)), float(p.group(2))))
    return (None, None)
def ms(v):
    return "–" if v is None else f"{v:.3f} ms" if v < 10 else f"{v:.1f} ms"
def verdict(ok):
    return "met" if ok else "**missed**"
engines = [("sqlite", "SQLite")] + ([("postgresql", "PostgreSQL")] if ("postgresql", "move_1mb") in fig else [])
out = []
w = out.append
w("# Performance")
w("")
w(f"Written by `scripts/performance-page.sh` from one run of the benchmarks on "
  f"{datetime.date.today().isoformat()}; run it again to refresh this page. Figures are medians; each stands "
  "beside its budget and beside what the bare engine takes for the same work in the same run.")
w("")
w("## The machine")
w("")
w(f"- Processor: {cpu}, {cores} cores (shared with other programs during the run)")
w(f"- Memory: {mem}; disk: {disk}")
w(f"- Debian {debian}; Qt {qt}; SQLite {sqlite} (every commit flushed to disk); PostgreSQL {postgres} (over loopback; the server's fsync: {flush})")
w("")
w("## The practice")
w("")
m = re.search(r"(\d+) patients, (\d+) MB of notes", practice)
w(f"A generated practice of twenty years: {patients} patients, about {memo_mb} MB of notes asked"
  + (f" ({m.group(2)} MB generated" + ", median file about 8 KB, one in a hundred above 500 KB)" if m else "")
  + ", measurement series and archives; patient n° 1 has 1 MB of notes of the day and 1 MB archived. "
  "The full size is 100,000 patients and 2,048 MB (`PRAXO_BENCH_PATIENTS`, `PRAXO_BENCH_MEMO_MB`).")
w("")
for key, label in engines:
    w(f"## {label}")
    w("")
    w("| Measure | Figure | Budget | Bare engine, same run | Ratio |")
    w("|---|---|---|---|---|")
    st, rss = startup(read(f"startup-{key}.txt"))
    if st is not None:
        w(f"| Start-up to the main window | {ms(st)} | ≤ 300 ms: {verdict(st <= 300)} | | |")
    if rss:
        mb = float(re.sub(r"[^\d.]", "", rss) or 0)
        if "kB" in rss:
            mb /= 1024
        w(f"| Resident memory after start-up | {mb:.0f} MB | ≤ 120 MB: {verdict(mb <= 120)} | | |")
    mv, mvb = fig.get((key, "move_1mb")), fig.get((key, "move_1mb_bare"))
    w(f"| Moving to the patient with 1 MB of notes | {ms(mv)} | | {ms(mvb)} (reading his two records) | {mv/mvb:.1f}× |")
    for size in (64, 1024, 16384, 131072):
        a, b = fig.get((key, f"append_{size}")), fig.get((key, f"append_{size}_bare"))
        if a is None:
            continue
        budget = f"≤ 1.5× the engine: {verdict(a / b <= 1.5)}"
        w(f"| A line of {size:,} characters added to the 1 MB memo | {ms(a)} | {budget} | {ms(b)} (`UPDATE … \\|\\| ?`) | {a/b:.2f}× |")
    k, p = ui(key)
    if k:
        w(f"| Search keystroke, painting included | {ms(k[0])} | ≤ 5 ms: {verdict(k[0] <= 5)} | {ms(k[1])} (indexed seek) | {k[0]/k[1]:.1f}× |")
    if p:
        w(f"| Page Down, painting included | {ms(p[0])} | ≤ 10 ms: {verdict(p[0] <= 10)} | {ms(p[1])} (indexed seek) | {p[0]/p[1]:.1f}× |")
    w("")
if len(engines) == 2:
    w("## PostgreSQL beside SQLite")
    w("")
    w("Budget: each interactive figure on PostgreSQL over loopback at most twice the SQLite figure.")
    w("")
    w("| Measure | SQLite | PostgreSQL | Ratio | Budget |")
    w("|---|---|---|---|---|")
    rows = [("Moving to the patient with 1 MB of notes", fig.get(("sqlite", "move_1mb")), fig.get(("postgresql", "move_1mb"))),
            ("A line added to the 1 MB memo", fig.get(("sqlite", "append_64")), fig.get(("postgresql", "append_64")))]
    ks, ps = ui("sqlite")
    kp, pp = ui("postgres")
    if ks and kp:
        rows.append(("Search keystroke", ks[0], kp[0]))
    if ps and pp:
        rows.append(("Page Down", ps[0], pp[0]))
    sst, _ = startup(read("startup-sqlite.txt"))
    pst, _ = startup(read("startup-postgresql.txt"))
    if sst and pst:
        rows.append(("Start-up", sst, pst))
    for label, a, b in rows:
        if a and b:
            w(f"| {label} | {ms(a)} | {ms(b)} | {b/a:.2f}× | ≤ 2×: {verdict(b / a <= 2)} |")
    w("")
w("## How it is measured")
w("")
w("- `bench/practice/bench_practice`: generates the practice once (`bench/support/PracticeGenerator`, kept under "
  "`/tmp`, copied to PostgreSQL with the program's copy command), then moves to patient n° 1 from another patient "
  "through the program's cursors, and adds a line of each size to his memo through the notes' own append, each "
  "sample beside the bare `UPDATE … SET f = coalesce(f, '') || ?` of the same text, the memo put back to its "
  "megabyte before each.")
w("- `bench/app/bench_startup`: the real `praxo32` started eleven times on the practice, time to the main window "
  "shown (splash wait excluded) and resident memory.")
w("- `bench/patients/bench_patients`: a keystroke of the search dialog and Page Down in the main window, "
  "painting included, beside the bare indexed SQL of the same seek.")
print("\n".join(out))
PY
echo "docs/performance.md written"
