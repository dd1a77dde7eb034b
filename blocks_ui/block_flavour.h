// The two builds of the data-block dialog, its tree and the base-address editor: Halvex's and
// Druvon's. A flavour carries what differs between them (the program's string table and text ids,
// layout, message caption, the editor's labels and its OK test); the hooks carry what the host
// program does around a change.
#pragma once

#include "blocks/mapped_commands_check.h"
#include "platform/core/texts.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct BlockDialogFlavour {
    enum class Program { Halvex, Druvon };
    Program program = Program::Halvex;

    // The program's string table, which every text id below names a text of; it outlives the dialogs.
    const plat::StringTable* texts = nullptr;
    QString Text(int id) const { return texts ? texts->Text(id) : QString(); }

    QString messageCaption;  // caption of every message box the dialogs show
    QString fontFamily;
    int fontPointSize = 9;

    // tree_drag
    int captionTextId = 0;
    std::array<int, 4> headerTextIds{};
    std::array<int, 4> columnWidthsTwips{};
    QSize dialogDlu;  // client size, dialog units
    QRect gridDlu, treeDlu, hintDlu;
    int tooManyBlocksTextId = 0;
    int inputLimitTextId = 0;
    int outputLimitTextId = 0;
    int hintInputTextId = 0;
    int hintOutputTextId = 0;
    int hintInputOutputTextId = 0;

    // PLC_EDIT
    QSize baseEditorDlu;
    QString inputGroupTitle, outputGroupTitle;
    QString inputCountLabel, outputCountLabel;
    QString inputSelectorLabel, outputSelectorLabel;
    QString baseLabel, bytesLabel;
    // Control ids of the editor: input count, selector, base, bytes, then the same for output.
    std::array<int, 8> baseEditorControlIds{};
    // OK first tests that the mapped commands fit the blocks (Halvex only).
    bool checkCommandsOnOk = false;
};

// Halvex's build on Halvex's string table; the hints depend on the configuration variant.
BlockDialogFlavour HalvexBlockFlavour(const plat::StringTable& halvexTexts, uint32_t configVariant);
// Druvon's build on Druvon's string table.
BlockDialogFlavour DruvonBlockFlavour(const plat::StringTable& druvonTexts);

// What the host program does around the dialogs. Every hook may be empty.
struct BlockDialogHooks {
    // After a block was added or removed, and after a double-click or drop of a root (Halvex
    // rebuilds its view's device tree).
    std::function<void()> refreshHost;
    // Whenever the table or a byte total has changed.
    std::function<void()> tableChanged;
    // The configuration's commands for the base-address editor's OK test.
    std::function<std::vector<MappedCommand>()> mappedCommands;
};
