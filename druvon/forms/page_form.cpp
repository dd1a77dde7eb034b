/*
 * Runs a property page's set-up once, before it is first shown, and builds labelled grid rows of
 * named fields and lists.
 */
#include "page_form.h"

#include "platform/core/texts.h"

#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

void PropertyPage::EnsureInitialised()
{
    if (m_initialised)
        return;
    OnInitDialog();
    m_initialised = true;
}

void PropertyPage::showEvent(QShowEvent* event)
{
    // The set-up runs before the base class shows the page, so the fields are filled by the time
    // it appears.
    EnsureInitialised();
    QWidget::showEvent(event);
}

namespace form {

namespace {

QLabel* Label(QGridLayout* grid, int row, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    // The buddy lets the label's shortcut key move focus to the field.
    label->setBuddy(buddy);
    grid->addWidget(label, row, 0);
    grid->addWidget(buddy, row, 1);
    return label;
}

}  // namespace

QLineEdit* Field(QGridLayout* grid, int row, const QString& label, const char* name, bool readOnly)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    Label(grid, row, label, edit);
    return edit;
}

QComboBox* List(QGridLayout* grid, int row, const QString& label, const char* name, const QStringList& items,
                bool editable)
{
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->setEditable(editable);
    // An editable list inserts nothing that is typed, so its items stay the ones given.
    if (editable)
        list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    Label(grid, row, label, list);
    return list;
}

void DigitsOnly(QLineEdit* edit)
{
    // The validator is parented to the field and goes with it, and the pattern also accepts an
    // empty field.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

}  // namespace form
