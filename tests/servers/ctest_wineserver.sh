#!/usr/bin/env bash
# Starts the Wine server of the prefix (WINEPREFIX) for a ctest run, together with the
# prefix's own processes, and keeps them until a minute after the last test. Each unit test
# case is a Wine process of its own: with a server and those processes already running it
# starts in a fraction of a second. (Otherwise every case would start them afresh and end
# only when they had ended, since they inherit its output: seconds a case.)
# Nothing here writes anywhere: the processes started would hold ctest's pipes open.
exec </dev/null >/dev/null 2>&1
# A server that is still ending (the one that listed the test cases) refuses a new one for
# a moment; a server of the prefix that stays running serves as it is.
for _ in $(seq 30); do
  wineserver -p60 && break
  sleep 0.2
done
wine wineboot
exit 0
