// How one column of a row record is carried between the database and its field.
#pragma once

struct ColumnOptions {
    // White space is removed at both ends of the text written (reads always trim).
    bool trimOnWrite = false;
    // A numbered run (KYOYU_ERIA1..64, DEVICE1..64, ...): a NULL is not skipped but ends the read as a
    // database error, as the stored data of such a run must never be partial.
    bool nullIsError = false;
    // Written but never read back into the record (M_KIHON's stamps).
    bool writeOnly = false;
    // Numbers written with at least this many digits, zero-padded ("%04d"); 0 for plain decimal.
    int zeroPad = 0;
};
