#pragma once
// tlm-cli's exit status: what a script can tell apart without reading the
// message. The man page and the README list the same table.

enum CliExit : int {
    ceOk = 0,
    // Anything unforeseen (the message says what).
    ceFailure = 1,
    // The command line cannot run: unknown command or option, missing or
    // extra argument, a file name of the wrong kind, a file plainly of
    // another kind given as a project (a workbook, a text...).
    ceUsage = 2,
    // No meter was found within the timeout (nor the libusb 0.1 library).
    ceNoMeter = 3,
    // The meter is on the bus but this user may not open it (udev rule).
    ceNoAccess = 4,
    // The meter was found but the exchange did not go through within the
    // timeout, or the meter reported a failure; or a read lost records
    // through the link (what was read has been written all the same).
    ceLinkError = 5,
    // A file could not be read (missing, damaged, not a project file) or
    // written, standard output included.
    ceBadFile = 6,
    // Another program holds the meter (it has claimed its interface).
    ceBusy = 7,
    // The journal cannot be opened, read or added to (the message names it
    // and the cause); a read's table has been written all the same.
    ceJournal = 8,
};
