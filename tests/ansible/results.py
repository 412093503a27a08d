#!/usr/bin/python3
"""Reads the JSON of ansible-playbook runs (ANSIBLE_STDOUT_CALLBACK=json) and
checks what the Ansible test of the collection asks for.

  results.py compare CHECK.json REAL.json HOSTS...   check mode said what the real run did, host by host
  results.py expect RUN.json HOST=changed|ok|failed|skipped[:TEXT]...   each host's outcome of the apply task
  results.py disk RUN.json HOST INSTALLED.json   the diff's after is what the host's stores hold, as
                                                 lumora-monitor-file-check --installed --json lists them
"""
import importlib.util
import json
import os
import sys

TASK = "Apply the monitor package"


def outcomes(path):
    """{host: result} of the apply task."""
    with open(path, encoding="utf-8") as file:
        document = json.load(file)
    found = {}
    for play in document["plays"]:
        for task in play["tasks"]:
            if task["task"]["name"].endswith(TASK):
                found.update(task["hosts"])
    return found


def state(result):
    if result.get("skipped"):
        return "skipped"
    if result.get("failed"):
        return "failed"
    return "changed" if result.get("changed") else "ok"


def compare(check_path, real_path, hosts):
    check, real = outcomes(check_path), outcomes(real_path)
    problems = []
    for host in hosts:
        if state(check[host]) != state(real[host]):
            problems.append("%s: check mode %s, real run %s" % (host, state(check[host]), state(real[host])))
        if check[host].get("diff") != real[host].get("diff"):
            problems.append("%s: diffs differ:\n check %r\n real  %r" % (host, check[host].get("diff"),
                                                                         real[host].get("diff")))
        if [m["model"] for m in check[host].get("models", [])] != [m["model"] for m in real[host].get("models", [])]:
            problems.append("%s: models differ" % host)
    return problems


def expect(path, wanted):
    found = outcomes(path)
    problems = []
    for item in wanted:
        host, _, rest = item.partition("=")
        outcome, _, text = rest.partition(":")
        if host not in found:
            problems.append("%s: no result" % host)
            continue
        if state(found[host]) != outcome:
            problems.append("%s: %s, expected %s (%s)" % (host, state(found[host]), outcome, found[host].get("msg")))
        if text and text not in json.dumps(found[host], ensure_ascii=False):
            problems.append("%s: no %r in %s" % (host, text, json.dumps(found[host], ensure_ascii=False)[:400]))
    return problems


def store_contents():
    """The collection's own reading of the stores, which the module's diff is made with."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ansible", "plugins", "module_utils",
                        "store_contents.py")
    sys.dont_write_bytecode = True  # nothing left beside the collection's source
    found = importlib.util.spec_from_file_location("store_contents", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def disk(path, host, installed_path):
    result = outcomes(path).get(host)
    if result is None or "diff" not in result:
        return ["%s: no diff" % host]
    with open(installed_path, encoding="utf-8") as file:
        installed = json.load(file)
    contents = store_contents()
    held = contents.diff_text(contents.snapshot(installed))
    if result["diff"]["after"] != held:
        return ["%s: the diff's after is not what the stores hold:\n after %r\n disk  %r" % (
            host, result["diff"]["after"], held)]
    return []


def main():
    if sys.argv[1] == "compare":
        problems = compare(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == "disk":
        problems = disk(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        problems = expect(sys.argv[2], sys.argv[3:])
    for problem in problems:
        print("  FAILED: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
