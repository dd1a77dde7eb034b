// libFuzzer target: the "*.chg" reader on any bytes, and on well-formed files with bytes changed
// and their ends cut off (a file of random bytes rarely gets past the 10 KiB block table).
// Whatever loads must apply to the live records, pack its mapped addresses, and save to a file
// that loads again and saves to the same bytes.
#include "chg_fixtures.h"
#include "document_fixtures.h"

#include "halvex/config/chg_file.h"
#include "halvex/config/live_config.h"
#include "halvex/config/mapping.h"
#include "platform/core/archive.h"
#include "platform/core/texts.h"

#include "support/fuzz_patch.h"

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

    static const QByteArray kFiles[] = {NewConfigurationFile(1), FilledScannerFile(), AdapterFile(),
                                        OldScannerFile()};
    QByteArray image;
    if (PatchedFile({&kFiles[0], &kFiles[1], &kFiles[2], &kFiles[3]}, data, size, &image))
        Check(image);
    return 0;
}
