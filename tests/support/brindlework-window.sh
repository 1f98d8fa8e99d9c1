#!/usr/bin/env bash
# Run on an X display where Brindlework was just started: prints the id of its window once it is
# there (the one of class "brindlework", not the client leader of the same title), or fails after
# 30 seconds.
for _ in $(seq 300); do
  window=$(xwininfo -root -tree | awk '/"Brindlework": \("brindlework"/ { print $1; exit }')
  if [ -n "$window" ]; then
    echo "$window"
    exit 0
  fi
  sleep 0.1
done
echo "no window of Brindlework appeared" >&2
exit 1
