/*
 * Dialogs that edit one EDS parameter. A shared base shows its name and description, and each
 * variant adds its rows, then calls AddButtons so OK and Cancel sit below the form. The numeric
 * editor shows default, unit and bounds, then stores the typed text through StoreEnteredValue on
 * OK. On refusal it warns and puts back the value saved at construction. The enumerated editor
 * lists the parameter's enum entries in order and, on OK, picks the chosen row by index. Cancel
 * never touches the parameter.
 */
#include "param_editors.h"

#include "druvon/params/param_values.h"

#include "druvon/eds/eds_value.h"
#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// With no enum entry list, EnumValueText gives the value itself rather than an entry's text.
QString RawValueText(const EdsValue& value)
{
    return plat::FromRaw(EnumValueText(value, nullptr));
}

}  // namespace

ParamEditorBase::ParamEditorBase(EdsParam& param, const char* name, QWidget* parent)
    : QDialog(parent), m_param(param)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(QStringLiteral("Parameter Settings"));
    m_form = new QFormLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);

    AddShown("Name:", "nameField", plat::FromRaw(param.name));
    auto* help = new QPlainTextEdit(plat::FromRaw(param.help), this);
    help->setObjectName(QStringLiteral("descriptionField"));
    help->setReadOnly(true);
    help->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed three lines plus 12 pixels; longer help scrolls vertically, as lines wrap to the
    // width.
    help->setFixedHeight(help->fontMetrics().lineSpacing() * 3 + 12);
    m_form->addRow(QStringLiteral("Description:"), help);
}

QLineEdit* ParamEditorBase::AddShown(const char* label, const char* name, const QString& text)
{
    auto* field = new QLineEdit(text, this);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    // At least 32 digit widths wide, so the dialog's fields line up at one width.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 32);
    m_form->addRow(QLatin1String(label), field);
    return field;
}

void ParamEditorBase::AddButtons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // layout() is the QVBoxLayout made in the constructor; the cast holds only while that stays
    // the dialog's layout.
    static_cast<QVBoxLayout*>(layout())->addWidget(buttons);
}

// ---- the numeric editor ----

CParamModifyEdit::CParamModifyEdit(EdsParam& param, QWidget* parent)
    : ParamEditorBase(param, "paramModifyEdit", parent), m_saved(param.currentValue)
{
    AddShown("Defaults:", "defaultField", RawValueText(param.defaultValue));
    AddShown("Unit:", "unitField", plat::FromRaw(param.units));
    AddShown("Upper Bound:", "upperField", RawValueText(param.maximum));
    AddShown("Lower bound:", "lowerField", RawValueText(param.minimum));
    // DisplayValueText gives the current value as the user sees and edits it.
    m_value = new QLineEdit(QString::fromStdString(DisplayValueText(param)), this);
    m_value->setObjectName(QStringLiteral("valueField"));
    m_form->addRow(QStringLiteral("Parameter value:"), m_value);
    AddButtons();
    // Focus and select-all let typing replace the whole value at once.
    m_value->setFocus();
    m_value->selectAll();
}

void CParamModifyEdit::accept()
{
    QString problem;
    // On Stored the parameter already holds the new value when the dialog closes.
    switch (StoreEnteredValue(m_param, m_value->text().toStdString())) {
    case EnteredValue::Stored:
        QDialog::accept();
        return;
    case EnteredValue::BelowMinimum: problem = plat::Text(kBelowMinimum); break;
    case EnteredValue::AboveMaximum: problem = plat::Text(kAboveMaximum); break;
    case EnteredValue::NotANumber: problem = QStringLiteral("Please enter a number."); break;
    }
    plat::MessageBoxCaptioned(plat::Text(druvon::texts::kWarningCaption), problem, plat::Buttons::Ok, plat::Icon::Information);
    // A refused entry leaves the parameter at the value it had when the dialog was built, and the
    // dialog stays open for another try.
    m_param.currentValue = m_saved;
    m_value->setFocus();
    m_value->selectAll();
}

// ---- the enumerated editor ----

CParamModifyEmurate::CParamModifyEmurate(EdsParam& param, QWidget* parent)
    : ParamEditorBase(param, "paramModifyEmurate", parent)
{
    // The default is shown through the enum entries, unlike the numeric editor's raw default.
    AddShown("Defaults:", "defaultField", plat::FromRaw(EnumValueText(param.defaultValue, &param.enumEntries)));
    AddShown("Unit:", "unitField", plat::FromRaw(param.units));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("valueList"));
    // Rows are added in enumEntries order, so a row index equals an entry index.
    for (const EdsEnumEntry& entry : param.enumEntries)
        m_list->addItem(plat::FromRaw(entry.text));
    // EnumEntryIndexOfCurrent picks which row starts selected.
    m_list->setCurrentIndex(EnumEntryIndexOfCurrent(param));
    m_form->addRow(QStringLiteral("Parameter value:"), m_list);
    AddButtons();
    m_list->setFocus();
}

void CParamModifyEmurate::accept()
{
    // The combo's row index goes straight to ChooseEnumEntry as an entry index.
    ChooseEnumEntry(m_param, m_list->currentIndex());
    QDialog::accept();
}
