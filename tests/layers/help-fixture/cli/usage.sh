#!/bin/sh
# tlm-cli --help as the fixture's: two commands.
printf 'Commands:\n  read [-o FILE]            read\n  journal note --ids IDS    notes\n'
