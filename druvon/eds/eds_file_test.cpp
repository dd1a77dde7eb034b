/*
 * Runs the check an EDS file must pass before registration. ReadEdsFile loads the file through the
 * bounded regular-file reader. CheckEdsFile turns a read failure, a too-long file or an empty file
 * into its own step and message. It then hands the buffer to RunEdsFileTest, which calls the
 * parser's stages in order and stops at the first that fails.
 */
#include "eds_file_test.h"

#include "library_texts.h"

#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QFileInfo>

#include <algorithm>

bool ReadEdsFile(const QString& path, std::unique_ptr<char[]>* text, size_t* length, QString* error, bool* tooLong)
{
    QByteArray bytes;
    bool refused = false;
    if (!plat::ReadRegularFile(path, kMaxEdsFileBytes, &bytes, error, &refused)) {
        // Only a refusal for length rewrites the reason; other read failures keep the reader's own
        // text.
        if (refused) {
            // The length the file has now; past the bound in any case, as the reader found it so.
            const qint64 size = QFileInfo(path).size();
            *error = QString::fromStdString(LibraryTextWith(
                druvon::texts::kEdsFileTooLong, {std::to_string(std::max(size, kMaxEdsFileBytes + 1)),
                                                 std::to_string(kMaxEdsFileBytes)}));
        }
        if (tooLong)
            *tooLong = refused;
        return false;
    }
    *text = MakeEdsText(std::string_view(bytes.constData(), size_t(bytes.size())));
    *length = size_t(bytes.size());
    return true;
}

std::string EdsErrorText(const EdsParseError& error)
{
    std::string text = LibraryText(druvon::texts::kEdsErrorAtLine);
    // Each placeholder is replaced once, at its first occurrence; a text lacking one just omits
    // that part.
    const size_t line = text.find("%d");
    if (line != std::string::npos)
        text.replace(line, 2, std::to_string(error.line));
    const size_t message = text.find("%s");
    if (message != std::string::npos)
        text.replace(message, 2, error.message);
    return text;
}

EdsTestStep RunEdsFileTest(CEDSPraser& parser, std::unique_ptr<char[]> text)
{
    // Reset drops the records of an earlier file, so one parser can check many files in turn; the
    // stages after Tokenize read the tokens it filed, hence the fixed order.
    parser.Reset();
    parser.SetText(std::move(text));
    if (!parser.Tokenize())
        return kEdsTestTokenize;
    if (!parser.ParseFile())
        return kEdsTestFile;
    if (!parser.ParseDevice())
        return kEdsTestDevice;
    if (!parser.ParseIoInfo())
        return kEdsTestIoInfo;
    if (!parser.ParseAll())
        return kEdsTestParams;
    return kEdsTestPassed;
}

EdsTestStep CheckEdsFile(const QString& path, CEDSPraser& parser, EdsParseError* error, QString* readError)
{
    std::unique_ptr<char[]> text;
    size_t length = 0;
    QString why;
    bool tooLong = false;
    if (!ReadEdsFile(path, &text, &length, &why, &tooLong)) {
        *error = {tooLong ? why.toStdString() : "The EDS file cannot be read: " + why.toStdString(), 0};
        if (readError)
            *readError = why;
        return tooLong ? kEdsTestTooLong : kEdsTestRead;
    }
    // A zero-length file is refused here and never reaches the parser.
    if (length == 0) {
        *error = {"The EDS file is empty.", 0};
        return kEdsTestEmpty;
    }
    const EdsTestStep step = RunEdsFileTest(parser, std::move(text));
    if (step != kEdsTestPassed)
        *error = parser.GetError();
    return step;
}
