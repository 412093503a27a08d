# -*- coding: utf-8 -*-
# What the profile stores hold, model folder by model folder, as
# lumora-monitor-file-check reads them: for telling whether a run changes
# the stores' contents, and for the diff that shows where.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

# Report codes of the lines that say a model is installed.
INSTALL_CODES = ("model-installed-new", "model-replaced")

# How many hex digits of a SHA-256 the diff shows.
SHORT_DIGEST = 12


def folder_state(entry):
    """One model folder's contents, comparable: its ProfileVersion, its
    files (name, size, SHA-256 or None where not read), what is there but is
    no readable regular file, and whether the listing is complete. `entry`
    is a model of the stores' listing or an install of a check's report."""
    return {
        "profileVersion": entry.get("profileVersion"),
        "files": sorted((f["name"], f["size"], f.get("sha256")) for f in entry.get("files", [])),
        "others": sorted(entry.get("others", [])),
        "complete": entry.get("complete", True),
    }


def snapshot(inventory):
    """{model folder: state} of every model folder of every store in the
    document of `lumora-monitor-file-check --installed --json`. A folder that
    two products share is one entry."""
    held = {}
    for product in inventory.get("products", []):
        for model in product.get("models", []):
            if model.get("folder"):
                held[model["folder"]] = folder_state(model)
    return held


def planned(report):
    """(product, model, folder, state afterwards) of every model the checked
    runs install, in the order the runs install them."""
    found = []
    for run in report.get("runs", []):
        installs = dict((install["model"], install) for install in run.get("installs", []))
        for step in run.get("steps", []):
            for line in step.get("lines", []):
                install = installs.get(line.get("detail")) if line.get("code") in INSTALL_CODES else None
                if install is not None:
                    found.append((run.get("product"), install["model"], install["folder"], folder_state(install)))
    return found


def foreseen(before, installs):
    """The stores after `installs` (see planned): each model folder holds
    what its last install copies there; every other is left as it was."""
    after = dict(before)
    for _product, _model, folder, state in installs:
        after[folder] = state
    return after


def _file_line(name, size, digest):
    read = "sha256 %s" % digest[:SHORT_DIGEST] if digest else "not read (beyond what one copy takes)"
    return "  %s  %d bytes  %s\n" % (name, size, read)


def diff_text(held):
    """The stores for a person, folder by folder: its ProfileVersion, then
    each file with its size and a short digest."""
    out = []
    for folder in sorted(held):
        state = held[folder]
        version = state["profileVersion"]
        shown = "none (montype.xml missing or unreadable)" if version is None else version
        out.append("%s: ProfileVersion %s\n" % (folder, shown))
        out.extend(_file_line(name, size, digest) for name, size, digest in state["files"])
        out.extend("  %s  not a regular file this user can read\n" % other for other in state["others"])
        if not state["complete"]:
            out.append("  (more than one copy takes: not all of it was read)\n")
    return "".join(out)
