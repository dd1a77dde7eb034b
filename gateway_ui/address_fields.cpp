/*
 * Makes the IPv4 address edit the dialogs share.
 */
#include "address_fields.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace gwui {

QLineEdit* MakeAddressEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Only the shape is checked, and groups are not range-checked, so 999.1 is accepted.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{0,3}\\.){0,3}\\d{0,3}$"));
    e->setValidator(new QRegularExpressionValidator(dotted, e));
    // The width of the widest address plus a 24-pixel margin.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + 24);
    return e;
}

}  // namespace gwui
