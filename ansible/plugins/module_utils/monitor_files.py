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
