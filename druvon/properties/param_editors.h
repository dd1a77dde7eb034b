// The two "Parameter Settings" editors of the Parameter page: a number with its range for a
// parameter without enumerated strings, a drop-down list of its strings for one with them. OK
// means the parameter's current value was changed.
#pragma once

#include "druvon/eds/eds_records.h"

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

// Name, description and unit, which both editors show read-only.
class ParamEditorBase : public QDialog {
    Q_OBJECT
protected:
    ParamEditorBase(EdsParam& param, const char* name, QWidget* parent);
    // A read-only field in the form.
    QLineEdit* AddShown(const char* label, const char* name, const QString& text);
    void AddButtons();

    EdsParam& m_param;
    QFormLayout* m_form = nullptr;
};

class CParamModifyEdit : public ParamEditorBase {
    Q_OBJECT
public:
    CParamModifyEdit(EdsParam& param, QWidget* parent = nullptr);

public slots:
    // Stores the typed value when it is a number within the range; else shows why, puts the value
    // back and stays open.
    void accept() override;

private:
    QLineEdit* m_value = nullptr;
    EdsValue m_saved;
};

class CParamModifyEmurate : public ParamEditorBase {
    Q_OBJECT
public:
    CParamModifyEmurate(EdsParam& param, QWidget* parent = nullptr);
    QComboBox* List() const { return m_list; }

public slots:
    void accept() override;

private:
    QComboBox* m_list = nullptr;
};
