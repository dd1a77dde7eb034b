// libFuzzer target: the parameters of any EDS text through everything the Parameter page and its
// editors do with them (the attribute of the link path, the display value with any scaling and
// precision, the bytes of a download, a reply taken as the value, the value typed back in, the
// enumerated entries), and the same bytes as typed into the hex fields of the node dialogs.
#include "druvon/eds/eds_parser.h"
#include "druvon/params/explicit_message_rules.h"
#include "druvon/params/live_io_rules.h"
#include "druvon/params/param_values.h"

#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t sink = 0;
    sink += explicit_msg::ParseValueField(bytes).bytes.size();
    sink += explicit_msg::ParseIdField(bytes).value_or(0) + explicit_msg::ParseAttributeField(bytes).value_or(0);
    sink += live_io::ParseOutputText(bytes).bytes.size();

    CEDSPraser parser;
    parser.SetText(MakeEdsText(bytes));
    if (!parser.Tokenize())
        return 0;
    parser.ParseAll();  // a failed reading leaves what it read so far, which is used as well
    // The input's last bytes as the device's answer.
    AttributeData reply;
    reply.length = int(std::min<size_t>(size, 8));
    std::copy_n(data + size - size_t(reply.length), reply.length, reply.bytes.begin());
    for (const auto& p : parser.paramClass.params) {
        EdsParam& param = *p;
        if (const auto path = DecodeLinkPath(param.linkPath, 5))
            sink += size_t(path->cls + path->instance + path->attribute);
        sink += RowValueText(param).size() + DisplayRowText(param).size();
        if (const auto out = ParamDownloadBytes(param))
            sink += size_t(out->length);
        sink += size_t(CheckParamRange(param, ValueNumber(param.currentValue)));
        // The shown value typed back, then any text, then the reply.
        StoreEnteredValue(param, DisplayValueText(param));
        StoreEnteredValue(param, param.name);
        StoreReplyBytes(param, reply);
        sink += DisplayValueText(param).size();
        const int shown = EnumEntryIndexOfCurrent(param);
        ChooseEnumEntry(param, shown);
        ChooseEnumEntry(param, int(param.enumEntries.size()));
    }
    (void)sink;
    return 0;
}
