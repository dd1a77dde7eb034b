/*
 * Builds the two dialog flavours by filling a default BlockDialogFlavour field by field with each
 * program's text ids, layout numbers and labels. Each flavour keeps only a pointer to the string
 * table passed in, so that table must outlive the flavour and every dialog built from it. Halvex's
 * builder also picks its hint texts by configuration variant, while Druvon's always uses the
 * 384-byte hints.
 */
#include "block_flavour.h"
#include "druvon/texts.h"
#include "halvex/texts.h"

BlockDialogFlavour HalvexBlockFlavour(const plat::StringTable& texts, uint32_t configVariant)
{
    BlockDialogFlavour f;
    f.program = BlockDialogFlavour::Program::Halvex;
    f.texts = &texts;
    // Halvex reads its message caption from its string table once, here; Druvon's caption is a
    // fixed text.
    f.messageCaption = texts.Text(halvex::texts::kMessageCaption);
    f.fontFamily = QStringLiteral("Times New Roman");
    f.fontPointSize = 9;
    f.captionTextId = halvex::texts::kBlockDialogCaption;
    f.headerTextIds = {halvex::texts::kBlockSlotNumber, halvex::texts::kBlockModule, halvex::texts::kBlockInputAddress, halvex::texts::kBlockOutputAddress};
    // Column widths are in twips, a twentieth of a point; the size and rectangles below are in
    // dialog units, which DialogUnits turns into pixels for the dialog's font.
    f.columnWidthsTwips = {1100, 3000, 1300, 1300};
    f.dialogDlu = QSize(392, 270);
    f.gridDlu = QRect(7, 7, 269, 201);
    f.treeDlu = QRect(279, 7, 106, 256);
    f.hintDlu = QRect(7, 212, 268, 51);
    f.tooManyBlocksTextId = halvex::texts::kBlocksOverLimit;
    f.inputLimitTextId = halvex::texts::kBlockInputLimitExceeded;
    f.outputLimitTextId = halvex::texts::kBlockOutputLimitExceeded;
    // Variants 2 and 3 get the 384-byte hints and any other variant the 256-byte ones; within this
    // function the variant changes nothing but these three hint ids.
    const bool upTo384 = configVariant == 2 || configVariant == 3;
    f.hintInputTextId = upTo384 ? halvex::texts::kBlockHintInput384 : halvex::texts::kBlockHintInput256;
    f.hintOutputTextId = upTo384 ? halvex::texts::kBlockHintOutput384 : halvex::texts::kBlockHintOutput256;
    f.hintInputOutputTextId = upTo384 ? halvex::texts::kBlockHintInputOutput384 : halvex::texts::kBlockHintInputOutput256;

    f.baseEditorDlu = QSize(354, 193);
    f.inputGroupTitle = QStringLiteral("Input Module");
    f.outputGroupTitle = QStringLiteral("Output Module");
    f.inputCountLabel = QStringLiteral("Set the total number of input data blocks");
    f.outputCountLabel = QStringLiteral("Set the total number of output data blocks");
    f.inputSelectorLabel = QStringLiteral("Select input data block");
    f.outputSelectorLabel = QStringLiteral("Select output data block");
    f.baseLabel = QStringLiteral("Base Address");
    f.bytesLabel = QStringLiteral("Number of bytes");
    // buildDirection takes entries 0..3 for the input group and 4..7 for the output group and
    // stores each as a widget's controlId property.
    f.baseEditorControlIds = {1068, 1004, 1005, 1066, 1069, 1070, 1065, 1067};
    // With this set, the editor's OK runs CheckMappedCommandsFit on the hook's commands and keeps
    // the dialog open when a direction falls short.
    f.checkCommandsOnOk = true;
    return f;
}

BlockDialogFlavour DruvonBlockFlavour(const plat::StringTable& texts)
{
    BlockDialogFlavour f;
    f.program = BlockDialogFlavour::Program::Druvon;
    f.texts = &texts;
    f.messageCaption = QStringLiteral("Druvon");
    f.fontFamily = QStringLiteral("Times New Roman");
    // Dialog units scale with the font, so the larger point size also enlarges every dialog-unit
    // size and rectangle below.
    f.fontPointSize = 10;
    f.captionTextId = druvon::texts::kBlockDialogCaption;
    f.headerTextIds = {druvon::texts::kBlockSlotNumber, druvon::texts::kBlockModule, druvon::texts::kBlockInputAddress, druvon::texts::kBlockOutputAddress};
    f.columnWidthsTwips = {1400, 3000, 1400, 1400};
    f.dialogDlu = QSize(423, 254);
    f.gridDlu = QRect(7, 7, 288, 184);
    f.treeDlu = QRect(295, 7, 121, 240);
    f.hintDlu = QRect(7, 192, 286, 55);
    f.tooManyBlocksTextId = druvon::texts::kBlocksOverLimit;
    f.inputLimitTextId = druvon::texts::kBlockInputLimitExceeded;
    f.outputLimitTextId = druvon::texts::kBlockOutputLimitExceeded;
    // Druvon has no variant to choose by, so it always shows the 384-byte hints.
    f.hintInputTextId = druvon::texts::kBlockHintInput384;
    f.hintOutputTextId = druvon::texts::kBlockHintOutput384;
    f.hintInputOutputTextId = druvon::texts::kBlockHintInputOutput384;

    f.baseEditorDlu = QSize(316, 183);
    f.inputGroupTitle = QStringLiteral("Input module");
    f.outputGroupTitle = QStringLiteral("Output module");
    f.inputCountLabel = QStringLiteral("Set the total number of input blocks");
    f.outputCountLabel = QStringLiteral("Set the total number of output blocks");
    f.inputSelectorLabel = QStringLiteral("Select input data block");
    f.outputSelectorLabel = QStringLiteral("Select output data block");
    f.baseLabel = QStringLiteral("Base address");
    f.bytesLabel = QStringLiteral("Number of bytes");
    f.baseEditorControlIds = {1010, 1182, 1054, 1175, 1011, 1183, 1053, 1005};
    // Druvon's OK closes the editor without testing the mapped commands.
    f.checkCommandsOnOk = false;
    return f;
}
