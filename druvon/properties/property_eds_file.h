// The "EDS File" page of a slave node: the dates and the revision of the node's EDS file, and
// "Open..." to read the file in the desktop's text viewer. The copy it opens lies in the user's own
// runtime folder, never in the program's folder.
#pragma once

#include "druvon/forms/page_form.h"
#include "property_environment.h"

class CEDSPraser;

class CPropertyEDSFile : public PropertyPage {
    Q_OBJECT
public:
    CPropertyEDSFile(PropertyEnvironment& environment, QWidget* parent = nullptr);

    void SetNode(CConfigNode* node, CEDSPraser* parser)
    {
        m_node = node;
        m_parser = parser;
    }

    // The copy "Open..." writes: "tempedsfiletoopen.txt" in a folder of the user's own (the
    // runtime folder, which only the user may enter).
    static QString ViewerCopyPath();
    // Copies the node's EDS file there and asks the desktop to open it. Nothing is shown when the
    // file cannot be read or the copy cannot be written.
    void OnOpen();

protected:
    void OnInitDialog() override;

private:
    PropertyEnvironment& m_env;
    CConfigNode* m_node = nullptr;
    CEDSPraser* m_parser = nullptr;
    QLineEdit* m_creationTime = nullptr;
    QLineEdit* m_creationDate = nullptr;
    QLineEdit* m_modificationTime = nullptr;
    QLineEdit* m_modificationDate = nullptr;
    QLineEdit* m_revision = nullptr;
};
