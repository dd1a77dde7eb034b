#include "block_flavour.h"

BlockDialogFlavour HalvexBlockFlavour(const plat::StringTable& texts, uint32_t configVariant)
{
    BlockDialogFlavour f;
    f.program = BlockDialogFlavour::Program::Halvex;
    f.texts = &texts;
    f.messageCaption = texts.Text(57344);
    f.fontFamily = QStringLiteral("Times New Roman");
    f.fontPointSize = 9;
    f.captionTextId = 61726;
    f.headerTextIds = {51722, 51723, 51724, 61725};
    f.columnWidthsTwips = {1100, 3000, 1300, 1300};
    f.dialogDlu = QSize(392, 270);
    f.gridDlu = QRect(7, 7, 269, 201);
    f.treeDlu = QRect(279, 7, 106, 256);
    f.hintDlu = QRect(7, 212, 268, 51);
    f.tooManyBlocksTextId = 61727;
    f.inputLimitTextId = 51728;
    f.outputLimitTextId = 61736;
    const bool upTo384 = configVariant == 2 || configVariant == 3;
    f.hintInputTextId = upTo384 ? 51730 : 51733;
    f.hintOutputTextId = upTo384 ? 51731 : 51734;
    f.hintInputOutputTextId = upTo384 ? 51732 : 61735;

    f.baseEditorDlu = QSize(354, 193);
    f.inputGroupTitle = QStringLiteral("Input Module");
    f.outputGroupTitle = QStringLiteral("Output Module");
    f.inputCountLabel = QStringLiteral("Set the total number of input data blocks");
    f.outputCountLabel = QStringLiteral("Set the total number of output data blocks");
    f.inputSelectorLabel = QStringLiteral("Select input data block");
    f.outputSelectorLabel = QStringLiteral("Select output data block");
    f.baseLabel = QStringLiteral("Base Address");
    f.bytesLabel = QStringLiteral("Number of bytes");
    f.baseEditorControlIds = {1068, 1004, 1005, 1066, 1069, 1070, 1065, 1067};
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
    f.fontPointSize = 10;
    f.captionTextId = 65205;
    f.headerTextIds = {65201, 65202, 65203, 65204};
    f.columnWidthsTwips = {1400, 3000, 1400, 1400};
    f.dialogDlu = QSize(423, 254);
    f.gridDlu = QRect(7, 7, 288, 184);
    f.treeDlu = QRect(295, 7, 121, 240);
    f.hintDlu = QRect(7, 192, 286, 55);
    f.tooManyBlocksTextId = 65206;
    f.inputLimitTextId = 65207;
    f.outputLimitTextId = 65208;
    f.hintInputTextId = 65210;
    f.hintOutputTextId = 65211;
    f.hintInputOutputTextId = 65212;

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
    f.checkCommandsOnOk = false;
    return f;
}
