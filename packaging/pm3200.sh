#!/bin/sh
# Starts the installed program from its own directory, where it reads config.ini and its help.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/pm3200/pm3200" "$@"
