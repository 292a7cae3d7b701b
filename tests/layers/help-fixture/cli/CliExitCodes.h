/*
 * Defines two exit codes of the command-line tool: one for success and one for busy.
 */
#pragma once

enum CliExit : int {
    ceOk = 0,
    ceBusy = 7,
};
