// The base-address editor "Base Address Editing": for one slot of the block table it shows, per
// direction, the number of blocks, a selector of the blocks, the selected block's base address
// and its byte count. Only the base addresses take input; each value goes into the table as soon
// as its field loses the focus. OK rebuilds the slot grid of the data-block dialog and closes
// (Halvex first tests that the mapped commands fit the blocks); Cancel closes and undoes nothing.
#pragma once

#include "block_flavour.h"
#include "records/profinet_block_table.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class tree_drag;

class PLC_EDIT : public QDialog {
    Q_OBJECT
public:
    // owner: the data-block dialog whose grid OK rebuilds (may be null); commands: the
    // configuration's commands for Halvex's OK test; slotKind: the kind of the slot opened, whose
    // directions the groups show (a group of a direction the slot does not use stays empty).
    PLC_EDIT(const BlockDialogFlavour& flavour, ProfinetBlockTable& table, tree_drag* owner,
             std::function<std::vector<MappedCommand>()> commands = {}, QWidget* parent = nullptr,
             int slotKind = kSlotInputOutput);
    ~PLC_EDIT() override;

    struct Direction {
        bool input = true;
        QGroupBox* group = nullptr;
        QLineEdit* count = nullptr;
        QComboBox* selector = nullptr;
        QLineEdit* base = nullptr;
        QLineEdit* bytes = nullptr;
    };
    const Direction& inputSide() const { return m_in; }
    const Direction& outputSide() const { return m_out; }

public slots:
    void accept() override;  // OK

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void buildDirection(Direction& d, bool input);
    void initDirection(Direction& d);
    void OnCountTextChanged(Direction& d);
    void OnCountKillFocus(Direction& d);
    void OnSelChange(Direction& d);
    void OnBaseKillFocus(Direction& d);
    void OnBytesKillFocus(Direction& d);
    // The selected block of the direction, or -1 when the selection names no stored block.
    int selectedBlock(const Direction& d) const;
    int32_t& count(const Direction& d) const;
    int32_t* baseOf(const Direction& d, int block) const;
    int32_t* bytesOf(const Direction& d, int block) const;
    void store(int32_t& field, int32_t value);

    BlockDialogFlavour m_flavour;
    ProfinetBlockTable& m_table;
    tree_drag* m_owner;
    std::function<std::vector<MappedCommand>()> m_commands;
    int m_nSlotKind;
    Direction m_in;
    Direction m_out;
};
