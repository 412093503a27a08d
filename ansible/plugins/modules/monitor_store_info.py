#!/usr/bin/python
# -*- coding: utf-8 -*-
# What the Lumora and Tessaro Hub profile stores of the managed host hold.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: monitor_store_info
short_description: Report the host products and every model in their profile stores
description:
  - Reports, per host product the records name, its version, its install location, its profile store and every
    model folder in the store with the ProfileVersion its C(montype.xml) gives.
  - Reads them as LumoraMonitorFileSetting does, with C(lumora-monitor-file-check --installed --json). A model whose
    C(montype.xml) is missing or cannot be read has no ProfileVersion, and the tool counts it as not installed.
  - Also reports the last runs of LumoraMonitorFileSetting per store (at most 10 per store and product, oldest
    first), from the records the tool leaves in the system log, with C(lumora-monitor-file-check --history --json).
  - Changes nothing; for inventories and C(when) conditions.
attributes:
  check_mode:
    support: full
    description: It only reads.
  diff_mode:
    support: none
author:
  - LumoraMonitorFileSetting maintainers (@lumora)
extends_documentation_fragment:
  - lumora.monitor_files.programs
seealso:
  - module: lumora.monitor_files.monitor_package
"""

EXAMPLES = r"""
- name: What the stores hold
  lumora.monitor_files.monitor_store_info:
  register: stores

- name: Only where HQ270P is older than 3
  ansible.builtin.debug:
    msg: HQ270P needs the new package
  when: >-
    (stores.products | selectattr('product', 'eq', 'Lumora') | first).models
    | selectattr('name', 'eq', 'HQ270P') | map(attribute='profileVersion') | first | default(0, true) < 3
"""

RETURN = r"""
products:
  description: Lumora, then Tessaro Hub.
  returned: always
  type: list
  elements: dict
  contains:
    product:
      description: C(Lumora) or C(Tessaro Hub).
      type: str
    installed:
      description: Whether the records name the product as installed.
      type: bool
    version:
      description: Its VersionString as recorded.
      type: str
    installLocation:
      description: Its InstallLocation as recorded; empty when the record has none.
      type: str
    store:
      description: Its profile store, the install location's C(Profile/HALVOR ONA).
      type: str
    storeExists:
      description: Whether the store exists yet.
      type: bool
    models:
      description: The model folders of the store, by name, each with C(name) and C(profileVersion) (null, with
        C(why), where C(montype.xml) is missing or cannot be read).
      type: list
      elements: dict
history:
  description:
    - The last runs of the tool that installed a model or failed, oldest first, as the system log keeps them; empty
      where the system keeps no log. In the journal only entries it attributes to the tool itself count.
  returned: always
  type: list
  elements: dict
  contains:
    product:
      description: C(Lumora) or C(Tessaro Hub).
      type: str
    store:
      description: The profile store; null where the run knew no install location.
      type: str
    time:
      description: Local time of the record, as the log gives it.
      type: str
    epoch:
      description: Seconds since the epoch, where the log tells exactly (the journal); else null.
      type: int
    outcome:
      description: C(installed) or C(failed).
      type: str
    package:
      description: The package folder.
      type: str
    user:
      description: The user who ran the tool; C(sudoUser) the one who used sudo, or null.
      type: str
    step:
      description: For a failure, the step that failed; C(code), C(object) and C(reason) tell what and why.
      type: str
    models:
      description: The models installed, each with C(model), C(before) and C(after) (ProfileVersion; C(none)
        where not installed before, C(unreadable) where no montype.xml was read).
      type: list
      elements: dict
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.lumora.monitor_files.plugins.module_utils.monitor_files import (
    installed, last_runs, require_folders)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            records=dict(type="path"),
            check=dict(type="path", default="lumora-monitor-file-check"),
        ),
        supports_check_mode=True,
    )
    require_folders(module, records=module.params["records"])
    check = module.get_bin_path(module.params["check"], required=True)
    module.exit_json(changed=False, products=installed(module, check, module.params["records"])["products"],
                     history=last_runs(module, check))


if __name__ == "__main__":
    main()
