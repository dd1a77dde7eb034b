// "Node information": the two dialogs that offer to resolve a node whose identities disagree.
// CNodeUnmatch opens from a node's properties while online: it compares the node's configured
// identity with the one the device reported, and either leaves the node or reloads it from the
// library device of the reported product. CNodeUnmatchScan opens from the gateway's scan list: it
// compares the node with the identity in its scan-list entry and returns the user's choice, which
// the caller carries out.
#pragma once

#include "druvon/model/config_manager.h"

#include <QDialog>

class CEDSLibManager;
class CTesvikDoc;
class QButtonGroup;
class QTreeWidget;

// The comparison list of both dialogs: six rows of an identity on the left and one on the right.
void FillIdentityComparison(QTreeWidget* list, const QStringList& headers, const NodeIdentity& left,
                            const NodeIdentity& right);

class CNodeUnmatch : public QDialog {
    Q_OBJECT
public:
    enum Choice { kAbandon = 0, kReload = 1 };

    CNodeUnmatch(CTesvikDoc& document, const CEDSLibManager& library, const EthernetInterfaceChoice& link,
                 QWidget* parent = nullptr);

    // Set by the caller before the dialog runs; the node is replaced by Reload.
    CConfigNode* m_pNode = nullptr;
    int m_nChoice = kReload;

    QTreeWidget* comparison() const { return m_list; }
    QButtonGroup* choices() const { return m_choices; }

    // Abandon closes; Reload replaces the node and closes, or stays open when the library holds no
    // device of the reported product.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CTesvikDoc& m_document;
    const CEDSLibManager& m_library;
    EthernetInterfaceChoice m_link;
    bool m_initialised = false;
    QTreeWidget* m_list;
    QButtonGroup* m_choices;
};

class CNodeUnmatchScan : public QDialog {
    Q_OBJECT
public:
    enum Choice { kRemoveFromScanList = 0, kUpdateKey = 1 };

    explicit CNodeUnmatchScan(QWidget* parent = nullptr);

    CConfigNode* m_pNode = nullptr;
    const NodeIdentity* m_pScanIdentity = nullptr;
    int m_nChoice = kUpdateKey;

    QTreeWidget* comparison() const { return m_list; }
    QButtonGroup* choices() const { return m_choices; }

    void accept() override;
    // OK is the only way out: Escape and the close box do nothing.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_initialised = false;
    QTreeWidget* m_list;
    QButtonGroup* m_choices;
};

// The scan list's question on a node and the identity in its entry: 0 remove the entry from the
// scan list, 1 update the entry's identity.
int AskScanMismatch(CConfigNode& node, const NodeIdentity& entryIdentity, QWidget* parent = nullptr);
