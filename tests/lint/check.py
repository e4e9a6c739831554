#!/usr/bin/env python3
"""Checks the configuration reader against the commit linter itself.

Each folder of corpus/ is the top of a small work tree with a configuration in
one of the forms repositories use, and a file `expect` beside it:
    verdict: full | partly | unread | none
    cwd: FOLDER          (optional: where both start looking, under the top)
    computed: RULE ...   (partly: the rules the linter computes from code)
Every case is laid out beside a copy of the linter's node_modules, under one
top, as a repository would have it. The linter (pinned in package-lock.json,
installed by tools/deps test) prints what it makes of the configuration with
--print-config json; print_conventions prints what the reader makes of it.
  full    the reader reads it all, with exactly the linter's rules
  partly  the reader reads the rest, its rules the linter's but the computed
          ones, which stay as the shared configuration sets them
  unread  the reader names the file as not read, and gives no rules
  none    neither finds a configuration
Then each common shared configuration's built-in copy (for a tree without
node_modules) is checked against the linter's reading of the installed one.

Usage: check.py PRINT_CONVENTIONS WORK_DIR
"""

import json
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
LINTER = os.path.join(HERE, "node_modules", ".bin", "commitlint")

# Rules a shared configuration's built-in copy has beyond the installed
# release the linter runs with: the built-in copies are of the newest releases,
# whose linter needs a newer Node than this machine may have.
NEWER_IN_BUILT_IN = {"@commitlint/config-conventional": {"header-breaking-change"}}


def normal(rule):
    """A rule as [level, when, value], the value a list of words, a number or
    None, as the reader keeps it."""
    level = rule[0]
    when = rule[1] if len(rule) > 1 else "always"
    value = rule[2] if len(rule) > 2 else None
    if isinstance(value, str):
        value = [value]
    elif isinstance(value, list):
        value = [w for w in value if isinstance(w, str)] or None
    elif isinstance(value, bool) or not isinstance(value, (int, float)):
        value = None
    else:
        value = int(value)
    return [level, when, value]


def linter_rules(cwd, home):
    env = {"PATH": os.environ.get("PATH", ""), "HOME": home, "NO_COLOR": "1"}
    run = subprocess.run([LINTER, "--print-config", "json"], cwd=cwd, env=env,
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        return None, run.stderr.strip().splitlines()[-1:] or ["exit %d" % run.returncode]
    config = json.loads(run.stdout)
    return {k: normal(v) for k, v in config.get("rules", {}).items()}, None


def reader(program, cwd, top):
    run = subprocess.run([program, cwd, top], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise RuntimeError("print_conventions: exit %d: %s" % (run.returncode, run.stderr))
    return json.loads(run.stdout)


def read_expect(path):
    expect = {"verdict": None, "cwd": "", "computed": []}
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().partition(": ")
            expect[key] = value.split() if key == "computed" else value
    return expect


def check_case(program, top, name):
    expect = read_expect(os.path.join(HERE, "corpus", name, "expect"))
    cwd = os.path.join(top, name, expect["cwd"])
    rules, error = linter_rules(cwd, top)
    ours = reader(program, cwd, top)
    verdict = expect["verdict"]
    problems = []
    if verdict == "none":
        if ours is not None:
            problems.append("the reader found %s" % ours["source"])
        if rules:
            problems.append("the linter found rules")
        return name, verdict, "no configuration", "none", problems
    if ours is None:
        return name, verdict, "?", "(nothing found)", ["the reader found no configuration"]
    linter = "error: %s" % error[0] if error else "%d rules" % len(rules)
    got = {k: normal(v) for k, v in ours["rules"].items()}
    if ours["unread"]:
        mine = "not read"
    elif ours["partly"]:
        mine = "partly"
    else:
        mine = "fully"
    if verdict == "unread":
        if ours["unread"] != [ours["source"]] or got:
            problems.append("want the file named unread and no rules, got %s" % ours)
    elif error:
        problems.append("the linter failed: %s" % error[0])
    else:
        computed = set(expect["computed"]) if verdict == "partly" else set()
        if (verdict == "partly") != ours["partly"] or ours["unread"]:
            problems.append("want %s, got partly=%s unread=%s" %
                            (verdict, ours["partly"], ours["unread"]))
        for rule in sorted(set(rules) | set(got)):
            if rule in computed:
                continue
            if rules.get(rule) != got.get(rule):
                problems.append("%s: linter %s, reader %s" % (rule, rules.get(rule), got.get(rule)))
        for rule in computed:
            if rules.get(rule) == got.get(rule):
                problems.append("%s: listed as computed, yet read alike" % rule)
    return name, verdict, linter, mine, problems


def check_built_in(program, top, empty, package):
    """The built-in copy, read in a tree without node_modules, against the
    linter's reading of the installed package."""
    name = "built-in " + package
    for root in (top, empty):
        folder = os.path.join(root, "built-in", package.replace("/", "+"))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, ".commitlintrc.json"), "w") as f:
            json.dump({"extends": [package]}, f)
    rules, error = linter_rules(os.path.join(top, "built-in", package.replace("/", "+")), top)
    ours = reader(program, os.path.join(empty, "built-in", package.replace("/", "+")), empty)
    if error:
        return name, "full", "error: %s" % error[0], "-", ["the linter failed"]
    got = {k: normal(v) for k, v in ours["rules"].items()}
    problems = []
    for rule in sorted(set(rules) | set(got)):
        if rule not in rules and rule in NEWER_IN_BUILT_IN.get(package, ()):
            continue
        if rules.get(rule) != got.get(rule):
            problems.append("%s: linter %s, built-in %s" % (rule, rules.get(rule), got.get(rule)))
    mine = "fully" if not ours["unread"] and not ours["partly"] else "partly"
    return name, "full", "%d rules" % len(rules), mine, problems


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    if not os.access(LINTER, os.X_OK):
        print("the linter is not installed in %s: run tools/deps test" % HERE, file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    top = os.path.join(work, "tree")
    empty = os.path.join(work, "bare")
    os.makedirs(empty)
    # One top for every case, with the linter's node_modules inside it:
    # hard links where the file system allows, a copy elsewhere.
    os.makedirs(top)
    modules = os.path.join(HERE, "node_modules")
    if subprocess.run(["cp", "-al", modules, top], capture_output=True).returncode != 0:
        shutil.rmtree(os.path.join(top, "node_modules"), ignore_errors=True)
        shutil.copytree(modules, os.path.join(top, "node_modules"), symlinks=True)
    names = sorted(os.listdir(os.path.join(HERE, "corpus")))
    for name in names:
        shutil.copytree(os.path.join(HERE, "corpus", name), os.path.join(top, name),
                        ignore=shutil.ignore_patterns("expect"))
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        jobs = [pool.submit(check_case, program, top, n) for n in names]
        jobs += [pool.submit(check_built_in, program, top, empty, p)
                 for p in ("@commitlint/config-conventional", "@commitlint/config-angular")]
        results = [j.result() for j in jobs]

    failed = 0
    counts = {"fully": 0, "partly": 0, "not read": 0}
    print("%-36s %-8s %-26s %s" % ("case", "expected", "the linter", "the reader"))
    for name, verdict, linter, mine, problems in results:
        print("%-36s %-8s %-26s %s%s" % (name, verdict, linter[:26], mine,
                                         "" if not problems else "   FAILED"))
        for p in problems:
            print("    " + p)
        failed += bool(problems)
        if not name.startswith("built-in") and mine in counts:
            counts[mine] += 1
    total = sum(counts.values())
    print("corpus: %d configurations: %d read fully, %d partly, %d not at all" %
          (total, counts["fully"], counts["partly"], counts["not read"]))
    print("%d passed, %d failed" % (len(results) - failed, failed))
    if failed == 0:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
