# -*- coding: utf-8 -*-
# Shared by the modules of lumora.monitor_files: running
# lumora-monitor-file-check on the managed host and reading its JSON.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os


def check_environment(records):
    """The environment the tool and the check run with: the records folder
    where one is given, else the tool's own default."""
    return {"LUMORA_PRODUCT_RECORDS": records} if records else {}


def require_folders(module, **folders):
    """Fails the module, before anything runs, for each option (name=value,
    value None where not given) that does not name an existing folder: a
    mistyped path must never run the tool elsewhere, nor read other records."""
    for option, folder in sorted(folders.items()):
        if folder is not None and not os.path.isdir(folder):
            module.fail_json(msg="%s %s is not an existing folder on this host: nothing was run" % (option, folder),
                             problems=[{"code": "%s-not-a-folder" % option, "object": folder, "cause": None,
                                        "text": "%s is not an existing folder" % folder,
                                        "remedy": "Correct the %s option." % option}])


def run_json(module, command, cwd, records):
    """Runs `command` (the check with --json), returning (rc, document).
    Fails the module when the check cannot check (exit status 2) or its
    output is no JSON document."""
    rc, out, err = module.run_command(command, cwd=cwd, environ_update=check_environment(records))
    if rc == 2:
        module.fail_json(msg="lumora-monitor-file-check cannot check: %s" % (err.strip() or out.strip()),
                         rc=rc, stderr=err)
    try:
        return rc, json.loads(out)
    except ValueError:
        module.fail_json(msg="lumora-monitor-file-check gave no report (exit status %d): %s" % (rc, err.strip()),
                         rc=rc, stdout=out, stderr=err)


def installed(module, check, records):
    """The host products and what their stores hold, as the tool reads them:
    the document of `lumora-monitor-file-check --installed --json`."""
    return run_json(module, [check, "--installed", "--json"], "/", records)[1]


def report_lines(report):
    """Every line of a check's report, records and access included."""
    lines = list(report.get("records", []))
    for run in report.get("runs", []):
        lines.extend(run.get("lines", []))
        for step in run.get("steps", []):
            lines.extend(step.get("lines", []))
    lines.extend(report.get("access", []))
    return lines


def last_runs(module, check, package=None, since=None):
    """The runs of the tool the system log keeps (its own account), oldest
    first, each with its product and store: the last ones per store, from
    `lumora-monitor-file-check --history --json`. Only those in the package
    folder `package` (compared as the real path) and written at or after
    `since` (seconds since the epoch; entries without an exact time are then
    left out) where given. Empty where the system keeps no log."""
    rc, out, err = module.run_command([check, "--history", "--json"], cwd="/")
    try:
        document = json.loads(out) if rc == 0 else {}
    except ValueError:
        document = {}
    wanted = os.path.realpath(package) if package else None
    runs = []
    for store in document.get("stores", []):
        for run in store.get("runs", []):
            if wanted is not None and run.get("package") != wanted:
                continue
            if since is not None and (run.get("epoch") is None or run["epoch"] < since):
                continue
            run = dict(run, product=store.get("product"), store=store.get("store"))
            runs.append(run)
    runs.sort(key=lambda run: (run.get("epoch") or 0))
    return runs


def account_problem(run):
    """A failed run's own account as a problem: the step, the object and the
    system's reason, in the form of the check's problems."""
    reason = run.get("reason") or "no reason given by the system"
    text = "the %s run failed in %s: %s: %s" % (run.get("product"), run.get("step"), run.get("object"), reason)
    return {"code": "run-account", "object": run.get("object"), "cause": run.get("reason") or None,
            "text": text, "remedy": None, "step": run.get("step"), "logicCode": run.get("code")}
