/*
 * Reads an EDS file into memory and runs the parser's steps on it in order, reporting the first
 * step that fails.
 */
#include "eds_file_test.h"

#include <QFile>

#include <cstring>

bool ReadEdsFile(const QString& path, std::unique_ptr<char[]>* text, size_t* length, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    // The error is checked after readAll as well, so a read that fails partway is reported rather
    // than parsed.
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return false;
    }
    *text = MakeEdsText(std::string_view(bytes.constData(), size_t(bytes.size())));
    *length = size_t(bytes.size());
    return true;
}

EdsTestStep RunEdsFileTest(CEDSPraser& parser, std::unique_ptr<char[]> text)
{
    parser.Reset();
    parser.SetText(std::move(text));
    // The steps run in this order, and the first one that fails is returned without running the
    // later ones.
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
