// The two dialogs of the mapping pages: "I/O Mapping Options" (the alignment of automatic
// placement) and "Advanced I/O Mapping Settings" (one placed connection put by hand at a table,
// start, bit offset and byte exchange). They only collect and check values; the page writes them
// into the working entry and checks the position.
#pragma once

#include "records/scan_list_records.h"

#include <QDialog>
#include <QIcon>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class CIOMapOpinion : public QDialog {
    Q_OBJECT
public:
    // Shows the caller's alignment and skip flag; OK hands them back in the members.
    CIOMapOpinion(int presetAlignment, int presetSkip, QWidget* parent = nullptr);

    int alignment = 2;
    int skipUseless = 0;

    void accept() override;

private:
    QButtonGroup* m_group = nullptr;
    QCheckBox* m_skip = nullptr;
};

// A node as the advanced dialog shows it: "%d  %s" and its device icon.
struct NodeBadge {
    int mac = 0;
    QString name;
    QIcon icon;
};

class CIOMapAdvanced : public QDialog {
    Q_OBJECT
public:
    // The connection is read, never written: the results are the four members below.
    CIOMapAdvanced(const NodeBadge& slave, const NodeBadge& master, const IoConnection& connection, int alignment,
                   int messageType, QWidget* parent = nullptr);

    int startByte = 0;
    int bitOffset = 0;
    int table = 0;
    int byteExchange = 0;

    void accept() override;

private:
    int m_alignment;
    int m_length;
    QComboBox* m_memory = nullptr;
    QSpinBox* m_memoryByte = nullptr;
    QSpinBox* m_memoryBit = nullptr;
    QComboBox* m_byteSwap = nullptr;
};
