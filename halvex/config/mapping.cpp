/*
 * Computes the mapping addresses of the node commands and runs the checks that come before packing
 * them, all on CONFIG. RecalculateMappedAddresses walks the commands in use once. It hands each
 * input command to one Packer and each output command to another, so each direction keeps its own
 * running offset from 0. HasUnsetByteCount and CheckCosOnlyNodes only read the configuration.
 * CheckCosOnlyNodes is built from CosOnlyNodes and CosOnlyNodesMessage.
 */
#include "mapping.h"

#include "halvex/texts.h"
#include "platform/core/texts.h"

#include <algorithm>

namespace {

bool isPoll(const Text& type) { return type == kTypePollInput || type == kTypePollOutput; }
bool isCos(const Text& type) { return type == kTypeCosInput || type == kTypeCosOutput; }

// Packs one direction; 64-bit sums so that huge counts from a file cannot wrap round into a fit.
struct Packer {
    int64_t next = 0;
    bool negative = false;

    // Returns the offset reached so far as text, then advances it by the count. For example,
    // counts 10 then 4 get addresses "0" and "10", and next ends at 14.
    Text place(const Text& byteCount)
    {
        const int64_t address = next;
        const int count = plat::NumberOfText(byteCount);
        if (count < 0)
            negative = true;
        next += count;
        return QByteArray::number(static_cast<qlonglong>(address));
    }
};

}  // namespace

MappingResult RecalculateMappedAddresses(CONFIG& config, int inputAreaLimit, int outputAreaLimit)
{
    MappingResult result;
    Packer input, output;
    const int n = config.commandsInUse();
    for (int j = 0; j < n; ++j) {
        INSTRUCTION& c = config.commands[size_t(j)];
        // A command that is neither input nor output gets address "0" and advances neither packer.
        Text address = "0";
        if (IsInputCommand(c.type))
            address = input.place(c.byteCount);
        else if (IsOutputCommand(c.type))
            address = output.place(c.byteCount);
        // Comparing first keeps changed false when a recalculation reproduces the addresses
        // already stored.
        if (c.mappingAddress != address) {
            c.mappingAddress = address;
            result.changed = true;
        }
    }
    result.inputEnd = input.next;
    result.outputEnd = output.next;
    // A negative byte count would pull the next command back over the one before it.
    result.fits = !input.negative && !output.negative && input.next <= inputAreaLimit
        && output.next <= outputAreaLimit;
    return result;
}

bool HasUnsetByteCount(const CONFIG& config)
{
    const int n = config.commandsInUse();
    for (int j = 0; j < n; ++j) {
        const Text& count = config.commands[size_t(j)].byteCount;
        if (count.isEmpty() || count == "-1" || plat::NumberOfText(count) < 0)
            return true;
    }
    return false;
}

std::vector<int> CosOnlyNodes(const CONFIG& config)
{
    std::vector<int> listed;
    const int nodes = config.nodesInUse();
    const int commands = config.commandsInUse();
    for (int i = 0; i < nodes; ++i) {
        const Text& address = config.nodes[size_t(i)].address;
        int poll = 0, cos = 0;
        // Commands are matched to the node by address text, not by node index, so every command is
        // scanned for each node.
        for (int j = 0; j < commands; ++j) {
            const INSTRUCTION& c = config.commands[size_t(j)];
            if (c.nodeAddress != address)
                continue;
            poll += isPoll(c.type);
            cos += isCos(c.type);
        }
        // A node with no commands at all is not listed, and neither is a node with at least one
        // poll command.
        if (cos > 0 && poll == 0)
            listed.push_back(plat::NumberOfText(address));
    }
    return listed;
}

QString CosOnlyNodesMessage(const std::vector<int>& addresses)
{
    QString text = plat::Text(halvex::texts::kCosWithoutPollNodes);
    // The numbers follow the text directly with no space; for example, {3, 12} appends "3,12".
    for (size_t k = 0; k < addresses.size(); ++k) {
        if (k > 0)
            text += QLatin1Char(',');
        text += QString::number(addresses[k]);
    }
    return text;
}

int CheckCosOnlyNodes(const CONFIG& config, QString* message)
{
    const std::vector<int> listed = CosOnlyNodes(config);
    // A null message is allowed; the count is still returned.
    if (!listed.empty() && message)
        *message = CosOnlyNodesMessage(listed);
    return int(listed.size());
}
