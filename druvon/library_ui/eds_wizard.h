// "EDS Wizard": the modal dialog that walks the user through registering an EDS file, logging a
// device out of the library or changing a device's icon. It only collects and checks the choices;
// after OK the caller reads them and acts on the library.
#pragma once

#include "eds_wizard_device_pages.h"
#include "eds_wizard_pages.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QStackedWidget;

class CEDSWizard : public QDialog {
    Q_OBJECT
public:
    enum Action : int { kRegister = 0, kLogOut = 1, kChangeIcon = 2 };

    CEDSWizard(const EdsWizardContext& context, QWidget* parent = nullptr);

    // What the user chose, read after OK.
    int action() const { return m_step2.action(); }
    const EdsWizardData& data() const { return m_data; }
    LibraryDevice* deviceToLogOut() const { return m_deviceToLogOut; }
    const EdsIconChange& iconChange() const { return m_iconChange; }

    void OnNext();
    void OnPrevious();
    // The button texts for the page at this index.
    void UpdateButtons(int index);

    int currentIndex() const { return m_current; }
    int pageCount() const { return int(m_sequence.size()); }
    CEDSWizPage* currentPage() const { return m_sequence[size_t(m_current)]; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* cancelButton() const { return m_cancel; }

    CEDSWizStep2& actionPage() { return m_step2; }
    CEDSWizStep3& filePage() { return m_step3; }
    CEDSWizStep4& testPage() { return m_step4; }
    CEDSWizStep5& iconPage() { return m_step5; }
    CEDSWizStep6& summaryPage() { return m_step6; }
    CEDSWizDevList& logOutPage() { return m_devList; }
    CEDSWizDelRev& logOutConfirmPage() { return m_delRev; }
    CEDSWizChangeIcon& changeIconPage() { return m_changeIcon; }
    CEDSWizIconReview& iconConfirmPage() { return m_iconReview; }

private:
    void ShowPage(int index);
    void UpdateNextEnabled();

    EdsWizardData m_data;
    LibraryDevice* m_deviceToLogOut = nullptr;
    EdsIconChange m_iconChange;

    QStackedWidget* m_sheet;
    CEDSWizStep1 m_step1;
    CEDSWizStep2 m_step2;
    CEDSWizStep3 m_step3;
    CEDSWizStep4 m_step4;
    CEDSWizStep5 m_step5;
    CEDSWizStep6 m_step6;
    CEDSWizDevList m_devList;
    CEDSWizDelRev m_delRev;
    CEDSWizChangeIcon m_changeIcon;
    CEDSWizIconReview m_iconReview;

    std::vector<CEDSWizPage*> m_sequence;
    int m_current = 0;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_cancel;
};
