// The pieces the property pages and the small gateway dialogs are laid out with: a page that runs
// its set-up when it is first shown, labelled rows of fields in a grid, read-only fields, lists
// and digit-only fields, each named so that tests find it, and the texts of the string table.
#pragma once

#include "druvon/model/node_records.h"
#include "platform/core/texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>

// A page of the property window: its set-up runs once, when it is first shown; until then its
// store step does nothing.
class PropertyPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool IsInitialised() const { return m_initialised; }
    // Runs the set-up now unless it ran already.
    void EnsureInitialised();

protected:
    virtual void OnInitDialog() = 0;
    void showEvent(QShowEvent* event) override;

private:
    bool m_initialised = false;
};

namespace form {

// A row of the grid: the label in column 0, the field (named) in column 1.
QLineEdit* Field(QGridLayout* grid, int row, const QString& label, const char* name, bool readOnly = true);
QComboBox* List(QGridLayout* grid, int row, const QString& label, const char* name, const QStringList& items = {},
                bool editable = false);
// Only the digits 0-9 may be typed.
void DigitsOnly(QLineEdit* edit);

// Raw record texts to and from the fields.
inline QString Shown(const std::string& raw)
{
    return ShownText(raw);
}
inline std::string Raw(const QString& text)
{
    return plat::ToRaw(text).toStdString();
}


}  // namespace form
