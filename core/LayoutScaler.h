// Stretches a window or page that is laid out at fixed positions on a design
// surface to its current size. record() notes the geometry and font of the
// controls while the widget still has its design size; every rescale() (the
// owner calls it from its resizeEvent) places each noted control at its design
// geometry times (current size / design size) and scales fonts by the smaller
// of the two factors. Controls inside a designer layout (a holder widget whose
// name contains "layoutWidget") keep what their layout gives them; only their
// fonts scale. A "font: 11pt" in a control's style sheet wins over its font, so
// that size is rewritten in the style sheet instead.
#pragma once
#include <QFont>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QWidget>

class LayoutScaler
{
public:
    // Bits of the mode: the kinds of controls record() notes. Other kinds stay
    // where they are unless added as containers.
    enum ModeBit {
        Labels = 0x1,  // QLabel, QLineEdit, QTextEdit
        Buttons = 0x2, // QAbstractButton, QLineEdit, QGroupBox
        Combos = 0x4,  // QComboBox, QTextEdit, QGroupBox
        AllKinds = Labels | Buttons | Combos
    };

    // widget is not owned. A design size of 0 or less leaves that axis unscaled.
    // The layout holders below widget are found here, so build the form first.
    LayoutScaler(QWidget *widget, float designWidth, float designHeight);

    void setMode(int mode);
    int mode() const { return m_mode; }

    // Moves and resizes w as a whole (a tab widget, a stacked page...). Add
    // containers before record(): they are noted there.
    void addContainer(QWidget *w);

    // Notes the controls at their current geometry, which is taken as the design.
    // Call it while the widget has its design size; calling it again re-notes.
    void record();
    // Updates the factors from the widget's size and, once recorded, applies them.
    void rescale();

    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    float fontFactor() const { return m_fontFactor; }
    bool isRecorded() const { return m_recorded; }
    // The live widgets rescale() moves, in table order.
    QList<QWidget *> notedWidgets() const;

private:
    struct Noted {
        QPointer<QWidget> widget;
        QRect rect;
        QFont font;
    };
    struct FontOnly {
        QPointer<QWidget> widget;
        QFont font;
    };

    void collectLayoutWidgets();
    void recordLayoutChildren(QWidget *holder);
    template<class T>
    void noteAll();
    void note(QWidget *w);
    void scaleFont(QWidget *w, int designPointSize);

    QPointer<QWidget> m_widget;
    float m_designWidth;
    float m_designHeight;
    int m_mode = AllKinds;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_fontFactor = 1.0f;
    // Keyed by address so that a widget occurs once; the QPointer tells whether
    // it still exists (a combo box deletes its line edit when it stops being
    // editable, for one).
    QMap<QWidget *, Noted> m_geometry;
    QMap<QWidget *, FontOnly> m_fonts;
    QList<QPointer<QWidget>> m_containers;
    QList<QPointer<QWidget>> m_layoutChildren;
    bool m_recorded = false;
};
