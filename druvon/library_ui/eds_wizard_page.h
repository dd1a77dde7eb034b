// What the EDS wizard's pages share: the registration data they fill, the things of the program
// they read (library, pictures, search state), the page base with its banner, and the form that
// shows one device on the summary and confirmation pages.
#pragma once

#include "druvon/library/eds_wizard_data.h"
#include "library_images.h"

#include <QString>
#include <QWidget>

class CEDSLibManager;
class QLabel;
class QLineEdit;
class QVBoxLayout;
struct LibrarySearchState;

// What the wizard reads of the program.
struct EdsWizardContext {
    CEDSLibManager* library = nullptr;
    const LibraryImages* images = nullptr;
    LibrarySearchState* search = nullptr;
};

class CEDSWizPage : public QWidget {
    Q_OBJECT
public:
    CEDSWizPage(const EdsWizardContext& context, const QString& heading, QWidget* parent = nullptr);

    // The page's window was made (again): its controls take the page's members.
    virtual void OnInitDialog() {}
    // The page became the current one.
    virtual void OnSetActive() {}
    // The page's check when Next is pressed; a page never shown passes.
    bool Check() { return !m_initialised || OnCheck(); }
    // Whether Next may be pressed on this page now.
    virtual bool NextAllowed() const { return true; }

    void MakeWindow();
    void DropWindow() { m_initialised = false; }
    bool windowMade() const { return m_initialised; }

    // The banner's step squares: the introduction, the action, the pages of the chosen flow and
    // its last page. The banner lights the page's own.
    static constexpr int kBannerSteps = 4;
    void SetBannerStep(int step);

signals:
    void nextAllowedChanged();

protected:
    virtual bool OnCheck() { return true; }
    void paintEvent(QPaintEvent* event) override;
    // The layout below the banner and the heading.
    QVBoxLayout* body() const { return m_body; }

    EdsWizardContext m_context;

private:
    QVBoxLayout* m_body;
    bool m_initialised = false;
    int m_bannerStep = 0;
};

// Name, version, type and supplier of a device in read-only fields, with its icon (and a second
// icon beside "Change to:" on the icon flow's confirmation page).
class DeviceSummaryForm : public QWidget {
    Q_OBJECT
public:
    DeviceSummaryForm(const LibraryImages& images, bool withNewIcon, QWidget* parent = nullptr);

    void Show(const NodeIdentity& identity, const std::string& typeName, const std::string& vendorName, int icon);
    // A library device with its type and vendor names looked up by its indexes (an index that
    // names nothing shows an empty name).
    void ShowLibraryDevice(const CEDSLibManager& library, const LibraryDevice& device);
    void ShowNewIcon(int icon);

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* versionEdit() const { return m_version; }
    QLineEdit* typeEdit() const { return m_type; }
    QLineEdit* vendorEdit() const { return m_vendor; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* newIconLabel() const { return m_newIcon; }

private:
    const LibraryImages& m_images;
    QLineEdit* m_name;
    QLineEdit* m_version;
    QLineEdit* m_type;
    QLineEdit* m_vendor;
    QLabel* m_icon;
    QLabel* m_newIcon = nullptr;
};

// A framed 52-pixel square that shows one 48-pixel device icon.
QLabel* NewIconStatic(QWidget* parent);
