#!/usr/bin/env bash
# Checks the help pages that the report links to: each is valid XHTML 1.0 Transitional (against the
# DTD of Debian's w3c-sgml-lib, found through the XML catalog, never fetched), plain ASCII, and shows
# itself alone: no script, no event handler, nothing loaded from elsewhere, and every link leads to
# one of the pages.
#   check_pages.sh HELP_DIR
set -euo pipefail
dir=$1
pages=(broadcast.html listenon.html listento.html hub.html firewall.html apps.html)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

command -v xmllint >/dev/null || { echo "FAIL: xmllint is missing (scripts/install-deps.sh installs libxml2-utils)" >&2; exit 1; }
for page in "${pages[@]}"; do
  file="$dir/$page"
  [[ -f "$file" ]] || { fail "$page is missing"; continue; }
  # --nonet: a DTD that the catalog does not have is an error, not a download.
  xmllint --valid --nonet --noout "$file" || fail "$page is not valid XHTML"
  head -n 1 "$file" | grep -qF '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN"' ||
    fail "$page does not declare XHTML 1.0 Transitional"
  LC_ALL=C grep -nP '[^\t\n\x20-\x7e]' "$file" && fail "$page holds bytes other than printable ASCII"
  # Everything after the document type declaration, whose system identifier is a name, not a load.
  body=$(tail -n +2 "$file")
  grep -niE '<script|<link|<object|<embed|<iframe|<img|<frame|<form|<base|@import|url\(|javascript:' <<<"$body" &&
    fail "$page runs a script or loads something"
  grep -niE '\son[a-z]+=|\ssrc=' <<<"$body" && fail "$page has an event handler or a source attribute"
  while IFS= read -r target; do
    [[ " ${pages[*]} " == *" $target "* ]] || fail "$page links to '$target', which is none of the pages"
  done < <(grep -oE 'href="[^"]*"' <<<"$body" | sed 's/^href="//; s/"$//')
  grep -q "<title>Zav Diagnostics Help: " "$file" || fail "$page has no title of its own"
done
exit $((failures > 0))
