// The prefix of the base-address editor's block list and its messages: process-wide constant
// texts, built before the programs' main entry.
#pragma once

#include <QString>

extern const QString g_strMsgDataBlock;               // "Data Block"
extern const QString g_strMsgInputModulesIllegal;     // block count outside 0..512, input
extern const QString g_strMsgOutputModulesIllegal;    // the same, output
extern const QString g_strMsgBytesInvalid;            // byte count outside 0..512
extern const QString g_strMsgInputBytesInsufficient;  // Halvex's OK check, input commands
extern const QString g_strMsgOutputBytesInsufficient; // Halvex's OK check, output commands
