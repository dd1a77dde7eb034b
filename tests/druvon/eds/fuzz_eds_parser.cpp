// libFuzzer target: the EDS lexer and every section reader on any bytes, then everything a caller
// reads of the records: the I/O entries each connection points at, the text of every value, the
// parameters the groups name.
#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/eds_value.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CEDSPraser parser;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!parser.Tokenize())  // no text yet: nothing to do
        return 0;
    parser.SetText(MakeEdsText(bytes));
    if (!parser.Tokenize())
        return 0;
    // Every reader, whatever the others did, and each twice (the second returns at once or reads again).
    for (int round = 0; round < 2; ++round) {
        parser.ParseFile();
        parser.ParseDevice();
        parser.ParseIoInfo();
        parser.ParseAll();
    }
    size_t sink = 0;
    for (const EdsConnectionInfo& c : parser.ioInfo.connections) {
        if (c.inputEntry)
            sink += c.inputEntry->path.size() + c.inputEntry->name.size();
        if (c.outputEntry)
            sink += c.outputEntry->path.size() + c.outputEntry->name.size();
    }
    for (const auto& p : parser.paramClass.params) {
        sink += p->linkPath.size();
        sink += EnumValueText(p->minimum, nullptr).size() + EnumValueText(p->maximum, &p->enumEntries).size();
        sink += EnumValueText(p->currentValue, &p->enumEntries).size();
        for (const EdsEnumEntry& e : p->enumEntries)
            sink += EnumValueText(e.value, nullptr).size();
    }
    for (const auto& g : parser.paramClass.groups) {
        for (int32_t member : g->members)
            sink += parser.FindParam(member) != nullptr;
    }
    (void)sink;
    // The same text through the registration check, on a reused parser.
    RunEdsFileTest(parser, MakeEdsText(bytes));
    return 0;
}
