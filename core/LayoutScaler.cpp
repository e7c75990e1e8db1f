// Proportional placement of fixed-position forms: notes design geometry and
// fonts once, then scales them to every new window size.
#include "LayoutScaler.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

float ratio(int current, float design)
{
    return design > 0.0f ? float(current) / design : 1.0f;
}

bool holds(const QList<QPointer<QWidget>> &list, const QWidget *w)
{
    for (const QPointer<QWidget> &p : list) {
        if (p == w)
            return true;
    }
    return false;
}

} // namespace

LayoutScaler::LayoutScaler(QWidget *widget, float designWidth, float designHeight)
    : m_widget(widget), m_designWidth(designWidth), m_designHeight(designHeight)
{
    collectLayoutWidgets();
}

void LayoutScaler::setMode(int mode)
{
    m_mode = mode;
}

void LayoutScaler::addContainer(QWidget *w)
{
    if (w && !holds(m_containers, w))
        m_containers.append(w);
}

void LayoutScaler::collectLayoutWidgets()
{
    if (!m_widget)
        return;
    const QList<QLayout *> layouts = m_widget->findChildren<QLayout *>();
    for (QLayout *layout : layouts) {
        QObject *parent = layout->parent();
        if (!parent || !parent->objectName().contains(QLatin1String("layoutWidget")))
            continue;
        QWidget *holder = qobject_cast<QWidget *>(parent);
        if (!holder || holds(m_containers, holder))
            continue;
        m_containers.append(holder);
        recordLayoutChildren(holder);
    }
}

void LayoutScaler::recordLayoutChildren(QWidget *holder)
{
    const QObjectList children = holder->children();
    for (QObject *child : children) {
        QWidget *w = qobject_cast<QWidget *>(child);
        if (!w || holds(m_layoutChildren, w))
            continue;
        m_layoutChildren.append(w);
        m_fonts.insert(w, FontOnly{w, w->font()});
    }
}

void LayoutScaler::note(QWidget *w)
{
    QRect rect = w->geometry();
    rect.setWidth(qMax(0, rect.width()));
    rect.setHeight(qMax(0, rect.height()));
    m_geometry.insert(w, Noted{w, rect, w->font()});
}

template<class T>
void LayoutScaler::noteAll()
{
    const QList<T *> found = m_widget->findChildren<T *>();
    for (T *w : found)
        note(w);
}

void LayoutScaler::record()
{
    qDebug() << "get item start";
    if (!m_widget)
        return;
    // A freed address may be reused by a new widget; drop dead entries first so
    // that it is noted afresh rather than under the old widget's design.
    for (auto it = m_geometry.begin(); it != m_geometry.end();) {
        if (it->widget)
            ++it;
        else
            it = m_geometry.erase(it);
    }

    for (const QPointer<QWidget> &container : qAsConst(m_containers)) {
        if (container)
            note(container);
    }
    if (m_mode & Labels)
        noteAll<QLabel>();
    if (m_mode & Combos)
        noteAll<QComboBox>();
    if (m_mode & Buttons)
        noteAll<QAbstractButton>();
    if (m_mode & (Labels | Buttons))
        noteAll<QLineEdit>();
    if (m_mode & (Labels | Combos))
        noteAll<QTextEdit>();
    if (m_mode & (Buttons | Combos))
        noteAll<QGroupBox>();

    // Their layout places them; moving them here would fight it.
    for (const QPointer<QWidget> &child : qAsConst(m_layoutChildren)) {
        if (child)
            m_geometry.remove(child.data());
    }
    m_recorded = true;
}

void LayoutScaler::rescale()
{
    if (!m_widget)
        return;
    m_scaleX = ratio(m_widget->width(), m_designWidth);
    m_scaleY = ratio(m_widget->height(), m_designHeight);
    m_fontFactor = qMin(m_scaleX, m_scaleY);
    if (!m_recorded)
        return;

    for (const Noted &entry : qAsConst(m_geometry)) {
        // Copied: a resize handler run by setGeometry may delete it.
        QPointer<QWidget> w = entry.widget;
        if (!w)
            continue;
        scaleFont(w, entry.font.pointSize());
        if (!w)
            continue;
        const QRect &r = entry.rect;
        w->setGeometry(int(r.x() * m_scaleX), int(r.y() * m_scaleY), int(r.width() * m_scaleX),
                       int(r.height() * m_scaleY));
    }
    for (const FontOnly &entry : qAsConst(m_fonts)) {
        if (entry.widget)
            scaleFont(entry.widget, entry.font.pointSize());
    }
}

void LayoutScaler::scaleFont(QWidget *w, int designPointSize)
{
    if (designPointSize <= 0)
        return; // pixel-sized font: the designer chose the pixels
    const int size = int(designPointSize * m_fontFactor);

    // A style sheet font overrides the widget font, so its size has to change
    // in the sheet. Only "font: <n>pt" with a blank after the colon is known.
    static const QRegularExpression sheetFont(QStringLiteral("font:\\s+[0-9]+pt"));
    const QString sheet = w->styleSheet();
    if (sheet.contains(sheetFont)) {
        QString scaled = sheet;
        scaled.replace(sheetFont, QStringLiteral("font: %1pt").arg(size));
        if (scaled != sheet)
            w->setStyleSheet(scaled);
        return;
    }

    QFont font = w->font();
    // QFont ignores sizes below 1 pt with a warning; 1 pt is the nearest it takes.
    font.setPointSize(qMax(1, size));
    w->setFont(font);
}

QList<QWidget *> LayoutScaler::notedWidgets() const
{
    QList<QWidget *> widgets;
    for (const Noted &entry : m_geometry) {
        if (entry.widget)
            widgets.append(entry.widget);
    }
    return widgets;
}
