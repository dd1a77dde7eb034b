// The "I/O Data" page of a slave node: the I/O connections its EDS file describes, and the
// buttons that open the live I/O dialogs for the node.
#pragma once

#include <QWidget>

#include <functional>

class CConfigNode;
class CEDSPraser;
class QTreeWidget;

class CPropertyIO : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyIO(QWidget* parent = nullptr);

    // The node and the window's parser, loaded with the node's EDS text.
    void SetNode(CConfigNode* node, CEDSPraser* parser)
    {
        m_node = node;
        m_parser = parser;
    }
    // The live I/O dialogs: input of a kind ("Polled" or "Cos") or polled output, for a MAC id.
    std::function<void(int mac, const char* kind)> openLiveInput;
    std::function<void(int mac)> openLiveOutput;

    void OnInitDialog();
    bool IsInitialised() const { return m_initialised; }
    QTreeWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();

    CConfigNode* m_node = nullptr;
    CEDSPraser* m_parser = nullptr;
    bool m_initialised = false;
    QTreeWidget* m_list = nullptr;
};
