// The library search: its state, kept by the program for its whole run and shared by the search
// dialog, Find Next and the EDS wizard's device pages, and the find over the library tree.
#pragma once

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QTreeView;

struct LibrarySearchState {
    // The five options, in the search dialog's order.
    enum Option : int {
        kSearchTypes = 0,    // items showing a device type take part
        kSearchVendors = 1,  // items showing a manufacturer take part
        kSearchDevices = 2,  // items showing a device or a revision take part
        kFindAll = 3,        // 0 stop at the next match, 1 list every match
        kExactMatch = 4,     // 0 the text contains the find text (any case), 1 equal texts
        kOptionCount = 5,
    };
    std::array<int, kOptionCount> options{0, 0, 0, 0, 0};
    QString findText;
    int findStarted = 0;    // 1 once a search was started from the dialog
    int findCompleted = 1;  // 0 after a "Find Next" search stopped at a match
    // Texts offered in the find boxes, most recent first; no two equal without regard to case.
    QStringList history;

    // Puts the text at the head of the history unless it is there already (compared without
    // case); true when it was added.
    bool AddFindText(const QString& text);
};

// Where the find puts what it found: the Find tab of the output bar.
struct LibraryFindResults {
    std::function<void()> clear;
    std::function<void(const QModelIndex&)> add;
};

// The row after this one in the tree's order: its first child (unless intoChildren is false),
// else its next sibling, else the next sibling of the nearest ancestor that has one (looking up
// at most maxClimb levels); invalid at the end of the tree.
QModelIndex NextItemInTreeOrder(const QModelIndex& item, int maxClimb = 1 << 30, bool intoChildren = true);

// Walks the library tree (a view of a library tree model) for the search state's text and
// options, selecting the next match or listing every match, and reports the end with a message.
// Returns the number of matches.
int FindInLibraryTree(QTreeView& tree, LibrarySearchState& state, const LibraryFindResults& results);
