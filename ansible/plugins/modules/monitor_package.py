#!/usr/bin/python
# -*- coding: utf-8 -*-
# Installs a monitor package on the managed host with LumoraMonitorFileSetting,
# after lumora-monitor-file-check has said what the run will do.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: monitor_package
short_description: Install the monitor files of a package folder into the Lumora and Tessaro Hub profile stores
description:
  - Runs C(lumora-monitor-file-check --json) in the package folder on the managed host, which runs the tool's own
    steps without changing anything and tells which models the run installs and why it would fail.
  - Then, unless in check mode, runs C(LumoraMonitorFileSetting /q) there.
  - The task is C(changed) exactly when the contents of the profile stores change (in check mode, would change).
    The files of each model folder, with their SHA-256, and the ProfileVersion are read before the run and again
    after it; in check mode each model folder the run installs is taken to hold the files the run would copy,
    the later of two runs into one folder winning. A run that writes the same files again is C(ok).
  - The task is C(failed) when the run fails (in check mode, would fail), with the check's problems in the result.
  - A second run with the same package is C(ok). The models are up to date, and those that every run installs
    again (a Tessaro Hub store's, which hold no C(montype.xml)) get the same files.
  - Where a real run fails anyway, the record the tool left in the system log (see
    C(lumora-monitor-file-check --history)) gives the failed step, the object and the system's reason; the one-line
    C(msg) and the first of C(problems) say them.
  - The package folder must be writable by the user the task runs as (the tool makes its staging folders there),
    and the profile stores usually belong to root, so run the task with C(become).
options:
  path:
    description:
      - The package folder on the managed host, holding C(LumoraMonitorFileInfo.xml) and its monitor files.
      - A path that is not an existing folder fails the task, naming it, before anything runs.
    type: path
    required: true
  extract_only:
    description:
      - C(none) installs for every host product the records name (the tool without switches).
      - C(main) only unpacks for Lumora (C(/ec)), C(second) only for Tessaro Hub (C(/ep)); the staging folders
        stay in the package folder, so such a task is always C(changed), and a second one fails until they are
        removed.
    type: str
    choices: [none, main, second]
    default: none
  tool:
    description:
      - The tool, by path or by name on C(PATH).
    type: path
    default: LumoraMonitorFileSetting
attributes:
  check_mode:
    support: full
    description: The check runs the tool's own steps without changing anything, and the result is what the run does.
  diff_mode:
    support: full
    description: Per model folder of every store (by path), the ProfileVersion and each file with its size and the
      first 12 hex digits of its SHA-256, before and after; in check mode the after is what the real run leaves.
author:
  - LumoraMonitorFileSetting maintainers (@lumora)
extends_documentation_fragment:
  - lumora.monitor_files.programs
notes:
  - The collection ships with the tool's Debian package in mind; its role C(lumora.monitor_files.deploy) installs
    it.
seealso:
  - module: lumora.monitor_files.monitor_store_info
"""

EXAMPLES = r"""
- name: Install the monitor package
  become: true
  lumora.monitor_files.monitor_package:
    path: /var/tmp/monitor-package

- name: Unpack only, for Lumora, with records kept elsewhere
  lumora.monitor_files.monitor_package:
    path: /srv/packages/hq
    extract_only: main
    records: /etc/lumora/records
"""

RETURN = r"""
models:
  description: The models the run installs (in check mode, would install), in the order the run installs them.
  returned: success
  type: list
  elements: dict
  contains:
    product:
      description: C(Lumora) or C(Tessaro Hub).
      type: str
    model:
      description: The model's folder name.
      type: str
    folder:
      description: The model folder it is installed into. Two products that share an install location share it.
      type: str
    before:
      description: The ProfileVersion the store held before; null when the model was not installed.
      type: int
    after:
      description: The ProfileVersion the model folder holds afterwards (after every run of the task); null when
        its montype.xml is missing or cannot be read.
      type: int
    changes:
      description: Whether the model folder's contents change (files and their digests); false where the run
        writes the same files again.
      type: bool
problems:
  description:
    - Why the run fails, one entry per problem the check found, in its order.
    - After a real run that failed, its own account in the system log comes first where the log keeps it (code
      C(run-account), with C(step), the tool's C(logicCode), the C(object) and the system's reason as C(cause));
      the problems of a check made after the failure follow.
  returned: failure
  type: list
  elements: dict
  contains:
    code:
      description: A stable name of the case.
      type: str
    object:
      description: The path, profile, entry or model concerned.
      type: str
    cause:
      description: What the system or the parser said, where anything.
      type: str
    text:
      description: The problem, as a sentence.
      type: str
    remedy:
      description: What removes the cause.
      type: str
exit_status:
  description: The tool's exit status (in check mode, the one it would have).
  returned: always
  type: int
"""

import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.lumora.monitor_files.plugins.module_utils.monitor_files import (
    account_problem, check_environment, installed, last_runs, report_lines, require_folders, run_json)
from ansible_collections.lumora.monitor_files.plugins.module_utils.store_contents import (
    diff_text, foreseen, planned, snapshot)

SWITCHES = {"none": [], "main": ["/ec"], "second": ["/ep"]}


def problems_of(report):
    return [{"code": line.get("code"), "object": line.get("object"), "cause": line.get("cause"),
             "text": line.get("text"), "remedy": line.get("remedy")}
            for line in report_lines(report) if line.get("kind") == "problem"]


def failure_message(report, problems):
    verdict = report.get("verdict", {})
    where = "%s of the %s run" % (verdict.get("failedStep"), verdict.get("failedProduct")) \
        if verdict.get("failedStep") else "the run"
    first = problems[0]["text"] if problems else "see the problems"
    return "LumoraMonitorFileSetting fails in %s: %s" % (where, first)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True),
            extract_only=dict(type="str", choices=["none", "main", "second"], default="none"),
            records=dict(type="path"),
            tool=dict(type="path", default="LumoraMonitorFileSetting"),
            check=dict(type="path", default="lumora-monitor-file-check"),
        ),
        supports_check_mode=True,
    )
    path = module.params["path"]
    records = module.params["records"]
    require_folders(module, path=path, records=records)
    switches = SWITCHES[module.params["extract_only"]]
    tool = module.get_bin_path(module.params["tool"], required=True)
    check = module.get_bin_path(module.params["check"], required=True)

    before = snapshot(installed(module, check, records))
    rc, report = run_json(module, [check, "--json"] + switches, path, records)
    exit_status = report.get("verdict", {}).get("exitStatus", 255)
    if rc != 0 or exit_status != 0:
        problems = problems_of(report)
        module.fail_json(msg=failure_message(report, problems), problems=problems, exit_status=exit_status)

    installs = planned(report)
    after = foreseen(before, installs)

    if not module.check_mode:
        started = time.time()
        rc, out, err = module.run_command([tool, "/q"] + switches, cwd=path, environ_update=check_environment(records))
        exit_status = rc
        if rc != 0:
            _, again = run_json(module, [check, "--json"] + switches, path, records)
            problems = problems_of(again)
            # The run's own account in the system log says where and why it
            # failed, first; the check after the failure follows.
            failed = [run for run in last_runs(module, check, package=path, since=int(started))
                      if run.get("outcome") == "failed"]
            problems = [account_problem(run) for run in failed[-1:]] + problems
            module.fail_json(msg="LumoraMonitorFileSetting ended with exit status %d" % rc +
                             (": " + problems[0]["text"] if problems else ""),
                             problems=problems, exit_status=rc, stderr=err)
        after = snapshot(installed(module, check, records))

    # An extract-only run leaves its staging folders in the package folder.
    changed = after != before or bool(switches)
    models = [{"product": product, "model": model, "folder": folder,
               "before": before[folder]["profileVersion"] if folder in before else None,
               "after": after[folder]["profileVersion"] if folder in after else None,
               "changes": before.get(folder) != after.get(folder)} for product, model, folder, _ in installs]
    result = dict(changed=changed, models=models, exit_status=exit_status)
    if module._diff:
        result["diff"] = {"before": diff_text(before), "after": diff_text(after),
                          "before_header": "profile stores", "after_header": "profile stores"}
    module.exit_json(**result)


if __name__ == "__main__":
    main()
