#!/usr/bin/env bash
# The example alerting rules as Prometheus reads them: promtool checks them, then runs their unit tests
# (alert_rules_test.yml), which sit beside the rules in a folder of their own as rule_files: expects.
set -euo pipefail
rules=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$rules" "$work/quorvel-fleet.rules.yml"
cp "$here/alert_rules_test.yml" "$work/"
promtool check rules "$work/quorvel-fleet.rules.yml"
cd "$work"
promtool test rules alert_rules_test.yml
