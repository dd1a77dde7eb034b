// "Device icon": the user picks one of the 36 device icons. The caller sets the current icon,
// runs the dialog and, after OK, reads the current icon.
#pragma once

#include "library_images.h"

#include <QDialog>

class QLabel;
class QListWidget;

// A list of the 36 device icons at 48 pixels, item i showing icon i, with empty texts.
QListWidget* NewDeviceIconList(const LibraryImages& images, QWidget* parent);
// The first selected item of the list in index order; -1 when none.
int FirstSelectedRow(const QListWidget* list);

class CIconList : public QDialog {
    Q_OBJECT
public:
    CIconList(const LibraryImages& images, QWidget* parent = nullptr);

    int currentIcon() const { return m_icon; }
    void setCurrentIcon(int icon);
    QListWidget* list() const { return m_list; }

private:
    void selectionChanged();

    const LibraryImages& m_images;
    QListWidget* m_list;
    QLabel* m_shown;
    int m_icon = 0;
};
