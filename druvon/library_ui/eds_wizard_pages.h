// The EDS wizard's introduction and action pages and the pages of the registration flow: EDS file
// name, test report, icon and summary.
#pragma once

#include "eds_wizard_page.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// Introduction (what the wizard does).
class CEDSWizStep1 : public CEDSWizPage {
    Q_OBJECT
public:
    explicit CEDSWizStep1(const EdsWizardContext& context, QWidget* parent = nullptr);
};

// "Please select the action you need:" register (0), log out (1), change the icon (2).
class CEDSWizStep2 : public CEDSWizPage {
    Q_OBJECT
public:
    explicit CEDSWizStep2(const EdsWizardContext& context, QWidget* parent = nullptr);
    void OnInitDialog() override;
    // Reads the radio group into the chosen action.
    int ReadAction();
    int action() const { return m_action; }
    QButtonGroup* actions() const { return m_group; }

private:
    QButtonGroup* m_group;
    int m_action = 0;
};

// The EDS file's path, typed or browsed for.
class CEDSWizStep3 : public CEDSWizPage {
    Q_OBJECT
public:
    CEDSWizStep3(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent = nullptr);
    void OnInitDialog() override;
    // The name field takes the focus, so that what the user types goes there.
    void OnSetActive() override;
    QLineEdit* pathEdit() const { return m_edit; }
    QPushButton* browseButton() const { return m_browse; }

protected:
    bool OnCheck() override;

private:
    EdsWizardData& m_data;
    QLineEdit* m_edit;
    QPushButton* m_browse;
    QString m_path;
};

// The test of the chosen file, run every time the page is shown: one report row for the first
// failing step, the count in the status line.
class CEDSWizStep4 : public CEDSWizPage {
    Q_OBJECT
public:
    CEDSWizStep4(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnSetActive() override;
    bool NextAllowed() const override;
    QTableWidget* report() const { return m_report; }
    QLabel* status() const { return m_status; }
    QPushButton* viewButton() const { return m_view; }

protected:
    bool OnCheck() override;

private:
    void RunTest();
    void AddRow(const QString& description);
    void ShowStatus();

    EdsWizardData& m_data;
    QTableWidget* m_report;
    QLabel* m_status;
    QPushButton* m_view;
};

// The device's icon, chosen among the 36.
class CEDSWizStep5 : public CEDSWizPage {
    Q_OBJECT
public:
    CEDSWizStep5(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent = nullptr);
    void OnInitDialog() override;
    QListWidget* iconList() const { return m_list; }
    QLabel* chosenIcon() const { return m_shown; }
    int icon() const { return m_icon; }

protected:
    bool OnCheck() override;

private:
    EdsWizardData& m_data;
    QListWidget* m_list;
    QLabel* m_shown;
    int m_icon = 0;
};

// What Finish will register.
class CEDSWizStep6 : public CEDSWizPage {
    Q_OBJECT
public:
    CEDSWizStep6(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent = nullptr);
    void OnSetActive() override;
    DeviceSummaryForm* form() const { return m_form; }

private:
    EdsWizardData& m_data;
    DeviceSummaryForm* m_form;
};
