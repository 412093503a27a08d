# -*- coding: utf-8 -*-
# The options every module of lumora.monitor_files has: where the product
# records are, and the check it runs.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r"""
options:
  records:
    description:
      - The product records folder (C(LUMORA_PRODUCT_RECORDS)).
      - When omitted, the tool's default, C(/var/lib/lumora/product-records).
      - A value that is not an existing folder fails the task, naming it, before anything runs.
    type: path
  check:
    description:
      - The check, by path or by name on C(PATH).
    type: path
    default: lumora-monitor-file-check
"""
