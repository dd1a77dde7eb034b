/*
 * Defines the block-list prefix and the base-address editor's message texts as namespace-scope
 * QString constants; a selector item is the prefix followed directly by a 1-based block number.
 */
#include "plc_edit_texts.h"

const QString g_strMsgDataBlock = QStringLiteral("Data Block");
const QString g_strMsgInputModulesIllegal = QStringLiteral("The number of input modules is illegal");
const QString g_strMsgOutputModulesIllegal = QStringLiteral("The number of output modules is illegal");
const QString g_strMsgBytesInvalid = QStringLiteral("The number of bytes is invalid");
const QString g_strMsgInputBytesInsufficient = QStringLiteral("The number of input bytes seems to be insufficient");
const QString g_strMsgOutputBytesInsufficient = QStringLiteral("The number of output bytes seems to be insufficient");
