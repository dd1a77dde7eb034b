// Dialog units: positions and sizes of the dialogs are given in the units of their font, a
// quarter of the average character width across and an eighth of the character height down.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics fm(font);
        const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        m_cx = (width / 26 + 1) / 2;
        m_cy = fm.height();
    }
    int x(int dlu) const { return (dlu * m_cx + 2) / 4; }
    int y(int dlu) const { return (dlu * m_cy + 4) / 8; }
    QRect rect(const QRect& dlu) const
    {
        const int left = x(dlu.left());
        const int top = y(dlu.top());
        return {left, top, x(dlu.left() + dlu.width()) - left, y(dlu.top() + dlu.height()) - top};
    }
    QSize size(const QSize& dlu) const { return {x(dlu.width()), y(dlu.height())}; }

private:
    int m_cx = 6;
    int m_cy = 13;
};
