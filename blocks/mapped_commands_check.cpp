/*
 * Tests whether the mapped commands fit the blocks: each direction's block bytes are summed once,
 * each mapped command's end is compared with the sum of its own direction, and both flags are
 * gathered before input is reported ahead of output.
 */
#include "mapped_commands_check.h"

#include "platform/core/texts.h"

MappedFit CheckMappedCommandsFit(const ProfinetBlockTable& table, const std::vector<MappedCommand>& commands)
{
    const long long inputTotal = table.SumOfBlockBytes(BlockDirection::Input);
    const long long outputTotal = table.SumOfBlockBytes(BlockDirection::Output);
    bool inputShort = false;
    bool outputShort = false;
    for (const MappedCommand& c : commands) {
        if (c.mappingAddress.isEmpty())
            continue;
        const bool input = c.type == "3" || c.type == "15";
        const bool output = c.type == "4" || c.type == "16";
        if (!input && !output)
            continue;
        // For example, address 10 plus 8 bytes ends at 18, which is short against 16 input block
        // bytes.
        const long long end = (long long)plat::NumberOfText(c.mappingAddress) + plat::NumberOfText(c.byteCount);
        if (input && end > inputTotal)
            inputShort = true;
        if (output && end > outputTotal)
            outputShort = true;
    }
    if (inputShort)
        return MappedFit::InputShort;
    if (outputShort)
        return MappedFit::OutputShort;
    return MappedFit::Fits;
}
