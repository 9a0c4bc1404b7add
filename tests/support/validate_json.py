#!/usr/bin/env python3
"""Checks a JSON document against a JSON Schema (draft 2020-12), as a reader of the document would.

    validate_json.py SCHEMA DOCUMENT

Prints every fault and exits with 1 when there is one; 0 when the document fits the schema.
"""
import json
import sys

import jsonschema


def main() -> int:
    schema_path, document_path = sys.argv[1:3]
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    with open(document_path, encoding="utf-8") as document_file:
        document = json.load(document_file)
    validator = jsonschema.Draft202012Validator(schema, format_checker=jsonschema.FormatChecker())
    jsonschema.Draft202012Validator.check_schema(schema)
    faults = sorted(validator.iter_errors(document), key=lambda error: list(error.path))
    for fault in faults:
        print("/".join(str(part) for part in fault.path) or "(document)", ":", fault.message)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
