// The check an EDS file must pass before its device is registered: the whole file read into
// memory (an empty file fails), then the lexer and every section reader in turn, stopping at the
// first failure. The EDS wizard's test page and the eds_check tool both run it.
#pragma once

#include "eds_parser.h"

#include <QString>

#include <memory>
#include <string>

// Reads the whole file into a new NUL-terminated buffer. False, with the reason, when it cannot be
// read or is not a regular file (a named pipe or a device would never end).
bool ReadEdsFile(const QString& path, std::unique_ptr<char[]>* text, size_t* length, QString* error);

// The steps of the check, in order; kEdsTestPassed when none failed.
enum EdsTestStep {
    kEdsTestPassed = 0,
    kEdsTestRead,   // the file cannot be read
    kEdsTestEmpty,  // the file holds nothing: there is no device to register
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

// The whole check of a file: read, refused when empty, then the steps above. On a failure the
// error holds the line (0 for the file as a whole) and the message; *readError, where given, why
// the file cannot be read.
EdsTestStep CheckEdsFile(const QString& path, CEDSPraser& parser, EdsParseError* error, QString* readError = nullptr);
