#!/usr/bin/env python3
"""Prints one value of a YAML file, found by its keys and list indexes:

    yaml_field.py FILE KEY|INDEX...

Exits 1, printing nothing, when the file or the value is not there.
"""

import sys

import yaml


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: yaml_field.py FILE KEY|INDEX...")
    try:
        with open(sys.argv[1], encoding="utf-8") as file:
            value = yaml.safe_load(file)
        for step in sys.argv[2:]:
            value = value[int(step)] if isinstance(value, list) else value[step]
    except (OSError, yaml.YAMLError, KeyError, IndexError, ValueError, TypeError):
        sys.exit(1)
    print(value)


if __name__ == "__main__":
    main()
