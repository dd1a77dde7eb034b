// libFuzzer target: the "*.chg" reader on any bytes, and on well-formed files with bytes changed
// and their ends cut off (a file of random bytes rarely gets past the 10 KiB block table).
// Whatever loads must apply to the live records, pack its mapped addresses, and save to a file
// that loads again and saves to the same bytes.
#include "chg_fixtures.h"
#include "document_fixtures.h"

#include "halvex/config/chg_file.h"
#include "halvex/config/live_config.h"
#include "halvex/config/mapping.h"
#include "platform/archive.h"
#include "platform/texts.h"

#include <cstdlib>

namespace {

QByteArray SaveLoaded(const ChgFileContent& c)
{
    DocumentConfig d;
    ApplyAsDocument(c, d);

    CONFIG packed = d.live.config;
    RecalculateMappedAddresses(packed, plat::NumberOfText(d.live.fieldbus.inputBytes),
                               plat::NumberOfText(d.live.fieldbus.outputBytes));
    HasUnsetByteCount(packed);
    QString message;
    CheckCosOnlyNodes(packed, &message);

    return SaveAsDocument(d);
}

void Check(const QByteArray& image)
{
    std::unique_ptr<ChgFileContent> c;
    try {
        c = LoadChgFile(image);
    } catch (const plat::ArchiveError&) {
        return;  // refused: the expected outcome for most inputs
    }
    const QByteArray saved = SaveLoaded(*c);
    std::unique_ptr<ChgFileContent> again;
    try {
        again = LoadChgFile(saved);
    } catch (const plat::ArchiveError&) {
        std::abort();  // the program wrote a file that it cannot read
    }
    if (SaveLoaded(*again) != saved)
        std::abort();  // a saved file does not survive a load and a save
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    // First byte: which file and whether its end is cut off; next two: how much of it is kept;
    // then groups of four: a 24-bit position and the byte written there.
    if (size < 3)
        return 0;
    static const QByteArray kFiles[] = {NewConfigurationFile(1), FilledScannerFile(), AdapterFile(),
                                        OldScannerFile()};
    QByteArray image = kFiles[data[0] % 4];
    for (size_t k = 3; k + 4 <= size; k += 4) {
        const size_t at = (data[k] | (data[k + 1] << 8) | (size_t(data[k + 2]) << 16)) % size_t(image.size());
        image[qsizetype(at)] = char(data[k + 3]);
    }
    if (data[0] & 0x80)
        image.truncate(qsizetype((data[1] | (data[2] << 8)) % (image.size() + 1)));
    Check(image);
    return 0;
}
