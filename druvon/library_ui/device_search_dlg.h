// "Search": the library search dialog. Modeless, made once by the main window and only shown and
// hidden after that. Its start button checks the input, stores it in the search state and asks
// the main window to run the find.
#pragma once

#include "library_search.h"

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class CDeviceSearch : public QDialog {
    Q_OBJECT
public:
    CDeviceSearch(LibrarySearchState& state, QWidget* parent = nullptr);

    // Selects "Find Next" (member and control), as Find Next does before it opens the dialog.
    void SelectFindNext();

    QComboBox* findBox() const { return m_find; }
    QPushButton* startButton() const { return m_start; }
    QCheckBox* typeBox() const { return m_types; }
    QCheckBox* vendorBox() const { return m_vendors; }
    QCheckBox* deviceBox() const { return m_devices; }
    QRadioButton* findNextButton() const { return m_findNext; }
    QRadioButton* findAllButton() const { return m_findAll; }
    QRadioButton* fuzzyButton() const { return m_fuzzy; }
    QRadioButton* exactButton() const { return m_exact; }

signals:
    // The search state holds a new search: run the find.
    void findRequested();
    // The dialog was shown or hidden.
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnStart();
    void showMembers();
    void readMembers();

    LibrarySearchState& m_state;
    QComboBox* m_find;
    QCheckBox* m_types;
    QCheckBox* m_vendors;
    QCheckBox* m_devices;
    QRadioButton* m_findNext;
    QRadioButton* m_findAll;
    QRadioButton* m_fuzzy;
    QRadioButton* m_exact;
    QPushButton* m_start;
    // The options as the controls show them, in the search state's order.
    std::array<int, LibrarySearchState::kOptionCount> m_members{};
};
