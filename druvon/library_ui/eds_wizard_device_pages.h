// The EDS wizard's pages of the log-out and icon flows: the device selection pages with their
// search (log out, change the icon) and the two confirmation pages.
#pragma once

#include "eds_wizard_page.h"

class CLibraryTreeModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

// A device selection page: the library's devices under their types, a find box with the search
// history and "Find Next".
class CEDSWizDevicePick : public CEDSWizPage {
    Q_OBJECT
public:
    // notFoundText: the message id shown when the search finds nothing.
    CEDSWizDevicePick(const EdsWizardContext& context, const QString& heading, int notFoundText,
                      QWidget* parent = nullptr);
    void OnInitDialog() override;

    QComboBox* findBox() const { return m_find; }
    QPushButton* findNextButton() const { return m_findNext; }
    QTreeView* tree() const { return m_tree; }
    // The selected item's device; null when the selection is not a device.
    LibraryDevice* SelectedDevice() const;

    void OnFindNext();

protected:
    virtual void DeviceSelected(LibraryDevice* device) {}
    virtual void TreeDoubleClicked() {}

private:
    QComboBox* m_find;
    QPushButton* m_findNext;
    CLibraryTreeModel* m_model;
    QTreeView* m_tree;
    int m_notFoundText;
};

// Log out: the device to remove.
class CEDSWizDevList : public CEDSWizDevicePick {
    Q_OBJECT
public:
    CEDSWizDevList(const EdsWizardContext& context, LibraryDevice*& deviceToLogOut, QWidget* parent = nullptr);

protected:
    bool OnCheck() override;

private:
    LibraryDevice*& m_deviceToLogOut;
};

// Log out: what Finish removes.
class CEDSWizDelRev : public CEDSWizPage {
    Q_OBJECT
public:
    CEDSWizDelRev(const EdsWizardContext& context, LibraryDevice*& deviceToLogOut, QWidget* parent = nullptr);
    void OnSetActive() override;
    DeviceSummaryForm* form() const { return m_form; }

private:
    LibraryDevice*& m_deviceToLogOut;
    DeviceSummaryForm* m_form;
};

// Change the icon: the device and its new icon.
class CEDSWizChangeIcon : public CEDSWizDevicePick {
    Q_OBJECT
public:
    CEDSWizChangeIcon(const EdsWizardContext& context, EdsIconChange& change, QWidget* parent = nullptr);
    void OnInitDialog() override;

    QLabel* currentIcon() const { return m_current; }
    QLabel* newIconStatic() const { return m_new; }
    QPushButton* changeButton() const { return m_changeButton; }
    int newIcon() const { return m_newIcon; }

protected:
    bool OnCheck() override;
    void DeviceSelected(LibraryDevice* device) override;
    void TreeDoubleClicked() override;

private:
    void ChooseIcon();
    void ShowNewIcon();

    EdsIconChange& m_change;
    QLabel* m_current;
    QLabel* m_new;
    QPushButton* m_changeButton;
    int m_newIcon = 0;
};

// Change the icon: what Finish changes.
class CEDSWizIconReview : public CEDSWizPage {
    Q_OBJECT
public:
    CEDSWizIconReview(const EdsWizardContext& context, EdsIconChange& change, QWidget* parent = nullptr);
    void OnSetActive() override;
    DeviceSummaryForm* form() const { return m_form; }

private:
    EdsIconChange& m_change;
    DeviceSummaryForm* m_form;
};
