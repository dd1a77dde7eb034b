// The check an EDS file must pass before its device is registered: the whole file read into
// memory (an empty file fails, and so does one longer than any EDS file, unread), then the lexer
// and every section reader in turn, stopping at the first failure (a file that names no device
// fails at its device). The EDS wizard's test page, the seed tool, the start's look at EDS files
// that no device names and the eds_check tool all run it.
#pragma once

#include "eds_parser.h"

#include <QString>

#include <memory>
#include <string>

// The longest EDS file the library takes. A maker's EDS file holds a few megabytes at most, even
// with hundreds of parameters; what is longer describes no device, and reading it whole (a sparse
// file may claim gigabytes) would hold the start and take its memory.
inline constexpr qint64 kMaxEdsFileBytes = qint64(8) << 20;

// Reads the whole file into a new NUL-terminated buffer. False, with the reason, when it cannot be
// read or is not a regular file (a named pipe or a device would never end), and when it is longer
// than kMaxEdsFileBytes: such a file is not read, *tooLong (where given) is set, and the reason
// says how long it is.
bool ReadEdsFile(const QString& path, std::unique_ptr<char[]>* text, size_t* length, QString* error,
                 bool* tooLong = nullptr);

// The steps of the check, in order; kEdsTestPassed when none failed.
enum EdsTestStep {
    kEdsTestPassed = 0,
    kEdsTestRead,     // the file cannot be read
    kEdsTestTooLong,  // the file is longer than any EDS file, and is not read
    kEdsTestEmpty,    // the file holds nothing: there is no device to register
    kEdsTestTokenize,
    kEdsTestFile,
    kEdsTestDevice,
    kEdsTestIoInfo,
    kEdsTestParams,
};

// The error as the program shows it: "Error: line %d Information: %s".
std::string EdsErrorText(const EdsParseError& error);

// Resets the parser, hands it the text and runs the steps; the parser keeps the records (and, on
// a failure, the error with its line).
EdsTestStep RunEdsFileTest(CEDSPraser& parser, std::unique_ptr<char[]> text);

// The whole check of a file: read, refused when too long or empty, then the steps above. On a
// failure the error holds the line (0 for the file as a whole) and the message; *readError, where
// given, why the file cannot be read or is not.
EdsTestStep CheckEdsFile(const QString& path, CEDSPraser& parser, EdsParseError* error, QString* readError = nullptr);
