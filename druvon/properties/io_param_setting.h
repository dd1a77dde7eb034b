// "I/O parameter settings": which connection kinds a slave of the scan list uses and the size of
// each connection, tested against limits, against the entry's byte exchange and against the sizes
// of the slave's EDS file. It never writes into the entry; its caller applies the values on OK.
#pragma once

#include "druvon/mapping/connection_checks.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CIOParamSetting : public QDialog {
    Q_OBJECT
public:
    // edsEntry builds the entry the slave's EDS file gives (or the default entry when the file
    // cannot be read); Restore and the comparison on OK use it.
    CIOParamSetting(const tagSCANNODEINFO& entry, std::function<tagSCANNODEINFO()> edsEntry,
                    QWidget* parent = nullptr);

    // The values the caller reads after OK.
    IoParamValues values;

    void accept() override;

private:
    void ShowValues();
    void TakeValues();
    void EnableGroups();
    void Restore();
    QSpinBox* FieldOf(int controlId) const;

    const tagSCANNODEINFO& m_entry;
    std::function<tagSCANNODEINFO()> m_edsEntry;

    QCheckBox* m_strobeAllowed = nullptr;
    QCheckBox* m_pollAllowed = nullptr;
    QCheckBox* m_cosAllowed = nullptr;
    QRadioButton* m_cosChoice = nullptr;
    QRadioButton* m_cyclicChoice = nullptr;
    QSpinBox* m_strobeInput = nullptr;
    QSpinBox* m_pollInput = nullptr;
    QSpinBox* m_pollOutput = nullptr;
    QSpinBox* m_cosInput = nullptr;
    QSpinBox* m_cosOutput = nullptr;
    QSpinBox* m_rate = nullptr;
    QComboBox* m_pollingCycle = nullptr;
    QCheckBox* m_useOutputBit = nullptr;
    QPushButton* m_advanced = nullptr;
};
