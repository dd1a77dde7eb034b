// eds_check FILE.eds: runs the check an EDS file must pass before its device is registered (the
// EDS wizard's test) and prints one JSON object:
//   {"outcome": "pass", "vendor_id": .., "device_type": .., "product_code": ..,
//    "major_revision": .., "minor_revision": .., "product_name": "..",
//    "params": .., "enums": .., "groups": ..}
//   {"outcome": "error", "message": "..", "line": ..}
// Exit status 0 on pass, 1 on error (an empty file included, and one longer than any EDS file, which
// is not read), 2 when the file cannot be read. Texts are the file's 8-bit bytes taken as Latin-1.
#include "druvon/eds/eds_file_test.h"

#include <QString>

#include <cstdio>
#include <string>

namespace {

std::string JsonString(const std::string& raw)
{
    std::string out = "\"";
    for (unsigned char c : raw) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

int Error(const std::string& message, int line, int status)
{
    std::printf("{\"outcome\": \"error\", \"message\": %s, \"line\": %d}\n", JsonString(message).c_str(), line);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: eds_check FILE.eds\n");
        return 2;
    }
    CEDSPraser parser;
    EdsParseError error;
    // As the wizard does: an unreadable or empty file fails, else the first failing step.
    switch (CheckEdsFile(QString::fromLocal8Bit(argv[1]), parser, &error)) {
    case kEdsTestPassed: break;
    case kEdsTestRead: return Error(error.message, error.line, 2);
    default: return Error(error.message, error.line, 1);
    }

    size_t enums = 0;
    for (const auto& p : parser.paramClass.params)
        enums += p->enumEntries.size();
    const NodeIdentity& id = parser.deviceInfo.identity;
    std::printf("{\"outcome\": \"pass\", \"vendor_id\": %d, \"device_type\": %d, \"product_code\": %d, "
                "\"major_revision\": %d, \"minor_revision\": %d, \"product_name\": %s, "
                "\"params\": %zu, \"enums\": %zu, \"groups\": %zu}\n",
                id.vendorId, id.deviceType, id.productCode, id.majorRevision, id.minorRevision,
                JsonString(id.productName).c_str(), parser.paramClass.params.size(), enums,
                parser.paramClass.groups.size());
    return 0;
}
