/*
 * Quenlo: the link to the gateway at the head of a DeviceNet network (libquenlo.so).
 *
 * A plain C interface. The library keeps one link at a time: a serial line, or one TCP
 * connection to the gateway's service port 18801. Each export returns an int status:
 *
 *    0  success (the poll output: the gateway's status 0)
 *    1  link closed by EtherNetDisconnect or EtherNetDisconnect2
 *   -1  no link, a send or receive failed, no reply, or a reply that is not the expected one
 *       (also: a reply that claims more data than it carries, or whose data do not fit the
 *       caller's buffer; a call that reached its deadline; and a call made while another call of
 *       the library is still running, for instance from a timer during one of its pauses)
 *   -2  the device type does not belong to the chosen model, the gateway's mode differs from
 *       the configuration, the gateway refuses the settings in its current mode (status 0x0F),
 *       or the expected serial reply frame is not among the bytes received
 *   -3  the gateway is in run mode: browsing is refused
 *   20  writing to the serial line or sending a frame failed
 *   22  purging the serial line's queues failed
 *    n  poll output: the gateway's nonzero status byte, as it is
 *   attribute error: 0xFF in bits 0-7, the DeviceNet general status in bits 8-15, the additional
 *       code in bits 16-23 (positive, never -1)
 *  0..8 EtherNeUpload: the number of scan-list nodes read
 *
 * Three families of the same operations: plain names use the serial line, names beginning
 * "EtherNet" the TCP link in the first dialect (the PROFINET gateway models), names ending in 2
 * the TCP link in the second dialect (the Modbus TCP model). The configuration transfer, mode and
 * reset functions speak plain TCP frames. Which family a caller uses is decided by its link
 * selection state (Druvon: druvon/link/link_selection.h).
 *
 * Threads: call the exports from one thread (Druvon's user-interface thread); that thread may
 * hand a single request to a worker thread of its own, and then calls nothing but
 * QuenloAbandonWait until the request has returned. A browse runs in
 * a worker thread of the library; its results reach the thread that started the browse, in the
 * order the gateway reported them, through that thread's Qt event loop (the thread must run one).
 * The library's pauses (100 ms to 2 s between a request and its reply) keep that loop turning:
 * windows repaint and timers fire, but user input is held back, not thrown away: it stays queued
 * and reaches the windows once the thread's event loop runs in full again, at the latest when the
 * call has returned.
 *
 * Waits: every reply must be whole within 10 s of the start of its wait, and every call has a
 * deadline of its own, its pauses and one such wait per reply it reads (and a connect, where it
 * connects) with a margin of 2 s: a gateway that answers a byte at a time holds a call no longer
 * than one that does not answer.
 *
 * Records: the records passed by pointer are those of quenlo/api/quenlo_records.h (C++). They
 * belong to the caller, except as said at EtherNeUpload and for the browse records.
 */
#ifndef QUENLO_API_QUENLO_H
#define QUENLO_API_QUENLO_H

#if defined(_WIN32)
#  define QUENLO_API __declspec(dllexport)
#else
#  define QUENLO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
struct NodeIdentity;
struct tagSCANNODEINFO;
struct tagDeviceNet;
struct tagPROFIBUS;
struct tagModbusTCP;
struct tagDeviceNetSlave;
struct BrowseNodeRecord;
extern "C" {
#else
typedef struct tagSCANNODEINFO tagSCANNODEINFO;
typedef struct tagDeviceNet tagDeviceNet;
typedef struct tagPROFIBUS tagPROFIBUS;
typedef struct tagModbusTCP tagModbusTCP;
typedef struct tagDeviceNetSlave tagDeviceNetSlave;
typedef struct BrowseNodeRecord BrowseNodeRecord;
#endif

/* A DeviceNet attribute address, passed by value. Class, instance and attribute travel as 16
 * bits (low byte first), the MAC id as one byte. */
typedef struct _DNetPath {
    int macId;
    int classId;
    int instance;
    int attribute;
} _DNetPath;

/* An attribute value; the caller owns it and its buffer.
 *   capacity  the number of bytes data can take. The library never writes more: a reply whose
 *             data do not fit is refused with -1 and nothing is copied.
 *   length    write: the number of data bytes to send (0..255); read and write: set to the
 *             number of data bytes of the reply.
 *   data      write data in, reply data out. */
typedef struct _DNetVal {
    int capacity;
    int length;
    unsigned char* data;
} _DNetVal;

/* The largest count of a live-data reply: the values array of the input functions must hold
 * this many ints. */
#define QUENLO_MAX_IO_BYTES 255

/* ---- Browse ----
 *
 * The browse's results reach the caller through its sink, on the thread that started the browse,
 * in the order of the gateway's reports; done comes after every node and empty address.
 *   node   one device found. The record is the receiver's from then on: release it with
 *          `delete` (C++) or QuenloFreeBrowseNode.
 *   empty  no device answered at this MAC id.
 *   done   the browse has ended. status 0: the gateway reported the end of the browse; -1: it
 *          ended without that report (the gateway closed the link, the link failed, or nothing
 *          came for 10 s), so addresses may be missing. Not called after a cancel.
 * A member may be NULL (a NULL node releases the records itself). The sink structure is copied;
 * its context must stay valid until done has been called, CancelNetBrowse has returned, or the
 * link has been closed or replaced (after any of these no member is called again). */
typedef struct QuenloBrowseSink {
    void* context;
    void (*node)(void* context, BrowseNodeRecord* record);
    void (*empty)(void* context, int macId);
    void (*done)(void* context, int status);
} QuenloBrowseSink;

/* model: 2 RQ710-KV-TW (pairs with device type 0x91), 3 RQ710-LX-TW (pairs with 0x69). The
 * scanner MAC id and baud index (0 125k, 1 250k, 2 500k) travel to the gateway as their low
 * bytes. The first argument is not used. */
QUENLO_API int NetBrowse(int unused, const QuenloBrowseSink* sink, int comIndex, int scannerMac, int baudIndex,
                         int model);
QUENLO_API int EtherNetBrowse(int unused, const QuenloBrowseSink* sink, const char* gatewayIp, int scannerMac,
                              int baudIndex, int model);
QUENLO_API int EtherNetBrowse2(int unused, const QuenloBrowseSink* sink, const char* gatewayIp, int scannerMac,
                               int baudIndex, int model);
/* No further sink call after it returns. The worker reads on to the gateway's last report, until a
 * request takes the link: the request does not wait for it, and passes over the reports still to
 * come. Once done has been called, the link takes requests at once. */
QUENLO_API int CancelNetBrowse(int unused);
QUENLO_API int LinkBrowse(const QuenloBrowseSink* sink);
QUENLO_API int CancelLinkBrowse(void);
QUENLO_API int SetCurrentLink(int link);

/* ---- Link ---- */
QUENLO_API int NetDisconnect(int unused);
QUENLO_API int EtherNetDisconnect(int unused);
QUENLO_API int EtherNetDisconnect2(int unused);

/* ---- I/O data: values holds QUENLO_MAX_IO_BYTES ints (one byte each); *count the bytes read.
 * When the gateway answers without data, 0 is returned and neither is touched. ---- */
QUENLO_API int GetPollInput(int unused, unsigned char macId, int* values, unsigned* count);
QUENLO_API int EtherNetGetPollInput(int unused, unsigned char macId, int* values, unsigned* count);
QUENLO_API int EtherNetGetPollInput2(int unused, unsigned char macId, int* values, unsigned* count);
QUENLO_API int GetCosInput(int unused, unsigned char macId, int* values, unsigned* count);
QUENLO_API int EtherNetGetCosInput(int unused, unsigned char macId, int* values, unsigned* count);
QUENLO_API int EtherNetGetCosInput2(int unused, unsigned char macId, int* values, unsigned* count);
/* Sends the low byte of each of count (0..255) values. */
QUENLO_API int SetPollOutput(int unused, unsigned char macId, int* values, int count);
QUENLO_API int EtherNetSetPollOutput(int unused, unsigned char macId, int* values, int count);
QUENLO_API int EtherNetSetPollOutput2(int unused, unsigned char macId, int* values, int count);

/* ---- Attributes ---- */
QUENLO_API int ReadParam(_DNetPath path, _DNetVal* value);
QUENLO_API int EtherNetReadParam(_DNetPath path, _DNetVal* value);
QUENLO_API int EtherNetReadParam2(_DNetPath path, _DNetVal* value);
/* value->length = the node's I/O length; only the MAC id is sent. */
QUENLO_API int EtherNetReadLen(_DNetPath path, _DNetVal* value);
QUENLO_API int EtherNetReadLen2(_DNetPath path, _DNetVal* value);
QUENLO_API int WriteParam(_DNetPath path, _DNetVal* value);
QUENLO_API int EtherNetWriteParam(_DNetPath path, _DNetVal* value);
QUENLO_API int EtherNetWriteParam2(_DNetPath path, _DNetVal* value);

/* ---- Scan list and explicit messages ----
 * EtherNetSaveScanList serves both TCP models: its frame goes in the first dialect's framing
 * whichever dialect the browse that opened the link spoke. Both return 0 when no link is open
 * (nothing is sent). */
QUENLO_API int SaveScanList(int unused);
QUENLO_API int EtherNetSaveScanList(int unused);
QUENLO_API int SendExpMsg(int a, unsigned b, _DNetPath path, _DNetVal request, _DNetVal reply, unsigned c);
QUENLO_API int PostExpMsg(int a, unsigned b, _DNetPath path, _DNetVal request);

/* ---- Configuration transfer, mode and reset (plain TCP frames). Except EtherNeUpload, which
 * connects by itself, they run on a link opened with EtherNetConnect2 and leave it open. ---- */
QUENLO_API int EtherNetConnect2(const char* gatewayIp);
/* Closes the link without a goodbye. */
QUENLO_API int Disconnect(void);
/* entries: count pointers to the scan-list entries to send, in order (read only). */
QUENLO_API int EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* scanner, tagPROFIBUS* profinet, int count);
QUENLO_API int EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* scanner, tagModbusTCP* modbusTcp, int count,
                              tagDeviceNetSlave* unused);
/* 0 the gateway's role equals slave->slaveMode (normalised in place to 0 or 1), -2 it differs. */
QUENLO_API int ViewModeModbus(tagDeviceNet* unused, tagDeviceNetSlave* slave);
/* 1 the gateway runs as a DeviceNet slave, 0 otherwise, -1 failure. */
QUENLO_API int ViewModeModbus2(void);
QUENLO_API int SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave);
/* Sets slave->slaveMode to 1. */
QUENLO_API int SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave);
/* 0 the gateway restarts, -1 it did not. When the gateway refuses in its current switch setting
 * the library asks the user through the prompt handler (QuenloSetPromptHandler). */
QUENLO_API int RemoteReset(void);
/* Connects, reads the settings into the three records and, in the scanner role, the scan list:
 * entries[0..63] then point to 64 new entries (the first `result` filled), which belong to the
 * caller (release each with `delete` or QuenloFreeScanEntry). On failure every entry the call
 * allocated is released again and its pointer set to NULL; in the slave role none is allocated.
 * The link stays open afterwards. */
QUENLO_API int EtherNeUpload(tagSCANNODEINFO** entries, tagDeviceNet* scanner, tagModbusTCP* modbusTcp, int unused,
                             tagDeviceNetSlave* slave, const char* gatewayIp, void* unusedWindow);

/* ---- The library's own ---- */

/* The remote reset's questions. buttons: QUENLO_PROMPT_OK or QUENLO_PROMPT_OK_CANCEL; the
 * handler returns QUENLO_ANSWER_OK or QUENLO_ANSWER_CANCEL. The texts are the library's. */
#define QUENLO_PROMPT_OK 0
#define QUENLO_PROMPT_OK_CANCEL 1
#define QUENLO_ANSWER_OK 1
#define QUENLO_ANSWER_CANCEL 2
typedef int (*QuenloPromptHandler)(void* context, const char* text, int buttons);
/* Without a handler (or with NULL) every question is answered Cancel. */
QUENLO_API void QuenloSetPromptHandler(QuenloPromptHandler handler, void* context);

/* A caller that runs a request on a thread of its own (so that its window stays responsive) may
 * give it up from its window's thread: the request that is running stops waiting for the
 * gateway's reply or for its connect, and ends its pauses, within 50 ms and returns -1. Only this
 * function may be called meanwhile; it does nothing when no request runs. */
QUENLO_API void QuenloAbandonWait(void);

/* Scales every pause of the library (1 as shipped; tests and benchmarks run it at 0). */
QUENLO_API void QuenloSetPauseScale(double scale);

/* The device name of a serial port index (0 for the first port) as the settings map it: its
 * length, the name copied into name (NUL-terminated, cut to capacity); -1 for an index with no
 * usable device. By default indexes 0-7 are /dev/ttyS0-7 and 8-15 /dev/ttyUSB0-7. */
QUENLO_API int QuenloSerialPortName(int index, char* name, int capacity);

/* Why a link setting cannot be used (a malformed cipher key or vector refuses every TCP link; a
 * serial port name outside /dev/ leaves that index unusable; a settings file that cannot be read,
 * a named pipe or a folder in its place, gives the built-in settings): the length of the message,
 * which is copied into text (NUL-terminated, cut to capacity); 0 when every setting can be used.
 * The message names the setting or the file, never a value. The settings: see
 * quenlo/link/link_settings.h. */
QUENLO_API int QuenloSettingsError(char* text, int capacity);

QUENLO_API void QuenloFreeBrowseNode(BrowseNodeRecord* record);
QUENLO_API void QuenloFreeScanEntry(tagSCANNODEINFO* entry);

#ifdef __cplusplus
}
#endif

#endif /* QUENLO_API_QUENLO_H */
