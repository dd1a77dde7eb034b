/* The link library's header compiled as C: its types and declarations need nothing of C++. */
#include "quenlo/api/quenlo.h"

#include <stddef.h>

static void onNode(void* context, BrowseNodeRecord* record)
{
    (void)context;
    QuenloFreeBrowseNode(record);
}

int quenlo_c_header_check(void)
{
    QuenloBrowseSink sink = {NULL, onNode, NULL, NULL};
    _DNetPath path = {3, 1, 1, 7};
    unsigned char buffer[8];
    _DNetVal value = {sizeof buffer, 0, buffer};
    int (*browse)(int, const QuenloBrowseSink*, const char*, int, int, int) = EtherNetBrowse;
    int (*upload)(tagSCANNODEINFO**, tagDeviceNet*, tagModbusTCP*, int, tagDeviceNetSlave*, const char*, void*) =
        EtherNeUpload;
    (void)sink;
    (void)path;
    (void)value;
    return browse != NULL && upload != NULL && sizeof(_DNetPath) == 4 * sizeof(int) ? 0 : 1;
}
