// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/settingsUnit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "util/DesignedForms.h"
#include "util/UpDown.h"

namespace {

// Slots 0 to 15; the two loops in BitBtn1Click and the array between them rely on this count,
// which is also the number of custom colours QColorDialog holds.
constexpr int CustomSlots = 16;
// A slot without an entry, as the colour dialog of the platform took it.
constexpr quint32 EmptySlot = 0xFFFFFFFF;

// Slot 0 gives "ColorA" and slot 15 "ColorP".
QString slotName(int slot)
{
    return QStringLiteral("Color") + QLatin1Char(char('A' + slot));
}

// The value of "name=value" in lines, or an empty text.
QString valueOf(const QStringList &lines, const QString &name)
{
    // The equals sign belongs to the prefix, so that a name which merely begins another one does
    // not match its line.
    const QString prefix = name + QLatin1Char('=');
    // The first matching line wins; a later duplicate is not read.
    for (const QString &line : lines)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    // An empty text fails the number conversion in BitBtn1Click, which makes the slot an empty
    // one.
    return QString();
}

// Changes the same line that valueOf would find, so a value written here is the one read back;
// without such a line a new one goes to the end.
void setValue(QStringList &lines, const QString &name, const QString &value)
{
    const QString prefix = name + QLatin1Char('=');
    for (QString &line : lines)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            line = prefix + value;
            return;
        }
    lines.append(prefix + value);
}

// A Windows colour reference: red in the lowest byte, blue in the third.
QColor fromColorRef(quint32 ref)
{
    // The top byte is dropped, so callers test for values above 0xFFFFFF first. 0x0080FF gives red
    // 255, green 128, blue 0.
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

quint32 toColorRef(const QColor &color)
{
    // Alpha is left out: the result stays within 0xFFFFFF and can never equal EmptySlot.
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

QString hexText(quint32 value)
{
    // Six digits are a minimum, not a limit: 0x80FF becomes "0080FF", while EmptySlot keeps its
    // eight digits and reads back unchanged.
    return QString::number(value, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

QGroupBox *makeGroup(QWidget *parent, const char *name, const QString &caption, const QRect &rect)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(rect);
    return group;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QRect &rect)
{
    QPushButton *button = MakeButton(parent, name, caption);
    button->setGeometry(rect);
    return button;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, const QRect &rect)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    // Sized to its text, at least as designed.
    label->setGeometry(QRect(rect.topLeft(), rect.size().expandedTo(label->sizeHint())));
    return label;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(tr("Settings.."));
    // A tool window: small caption with a close box, fixed size.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Set before the children are made: they inherit the font, and makeLabel measures its text
    // with it.
    setFont(DesignFont());
    setFixedSize(DesignWidth, DesignHeight);

    // Rectangles are x, y, width, height within the parent. The groups stand 6 apart and the last
    // ends at 215 + 40 = 255, which leaves 6 up to DesignHeight; another group needs a taller
    // form.
    grpbox_sldshow = makeGroup(this, "grpbox_sldshow", tr("Slideshow "), {8, 8, 281, 57});
    Label4 = makeLabel(grpbox_sldshow, "Label4", tr("Slideshow wait  time: "), {8, 24, 103, 13});
    Edit2 = new QLineEdit(grpbox_sldshow);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit2->setGeometry(117, 21, 35, 21);
    Label4->setBuddy(Edit2); // the edit is read by the label's text
    UpDown1 = new TUpDown(grpbox_sldshow);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(152, 21, 16, 21);
    UpDown1->setAccessibleName(tr("Slideshow wait time"));
    UpDown1->SetRange(1, 1000);
    UpDown1->SetAssociate(Edit2);
    Label3 = makeLabel(grpbox_sldshow, "Label3", tr("secs"), {174, 24, 21, 13});

    grpbox_bg = makeGroup(this, "grpbox_bg", tr("Background"), {8, 71, 281, 58});
    BitBtn1 = makeButton(grpbox_bg, "BitBtn1", tr("Background Color.."), {16, 25, 121, 21});
    Button1 = makeButton(grpbox_bg, "Button1", tr("reset"), {144, 25, 57, 21});

    grpbox_session = makeGroup(this, "grpbox_session", tr("Session"), {8, 135, 281, 74});
    CheckBox_keep = new QCheckBox(tr("Keep watched threads between runs"), grpbox_session);
    CheckBox_keep->setObjectName(QStringLiteral("CheckBox_keep"));
    CheckBox_keep->setGeometry(12, 20, 261, 17);
    // Made without makeLabel, which would widen it to the whole text on one line; this one wraps
    // inside its fixed box.
    Label_keep = new QLabel(tr("Turning it off removes the kept threads at the next close."), grpbox_session);
    Label_keep->setObjectName(QStringLiteral("Label_keep"));
    Label_keep->setTextFormat(Qt::PlainText);
    Label_keep->setWordWrap(true);
    Label_keep->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label_keep->setGeometry(12, 40, 261, 28);

    grpbox_desktop = makeGroup(this, "grpbox_desktop", tr("Desktop"), {8, 215, 281, 40});
    CheckBox_notify = new QCheckBox(tr("Desktop notifications"), grpbox_desktop);
    CheckBox_notify->setObjectName(QStringLiteral("CheckBox_notify"));
    CheckBox_notify->setGeometry(12, 18, 261, 17);

    // The "Background" group first, then the "Slideshow " group, then the
    // "Session" and "Desktop" groups.
    setTabOrder(BitBtn1, Button1);
    // Each call starts from the widget the one before ended with, so the calls must keep this
    // order to form one chain.
    setTabOrder(Button1, Edit2);
    setTabOrder(Edit2, UpDown1);
    setTabOrder(UpDown1, CheckBox_keep);
    setTabOrder(CheckBox_keep, CheckBox_notify);

    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    // Comes before the connections below, so that filling in the defaults emits no Edited.
    SetValues(TViewSettings());

    connect(UpDown1, &TUpDown::Changed, this, &TSettingsForm::UpDown1Changing);
    connect(BitBtn1, &QPushButton::clicked, this, &TSettingsForm::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &TSettingsForm::Button1Click);
    connect(CheckBox_keep, &QCheckBox::toggled, this, &TSettingsForm::Edited);
    connect(CheckBox_notify, &QCheckBox::toggled, this, &TSettingsForm::Edited);
}

void TSettingsForm::SetValues(const TViewSettings &values)
{
    UpDown1->SetPosition(values.SlideshowSeconds);
    m_panelColor = values.PanelColor;
    // Without a panel colour m_color keeps its value, so the colour dialog always has one to open
    // on.
    if (m_panelColor)
        m_color = *m_panelColor;
    CustomColors = values.CustomColors;
    const QSignalBlocker quietKeep(CheckBox_keep); // values shown are no edit
    CheckBox_keep->setChecked(values.KeepSession);
    // Both blockers last until the function returns, so neither setChecked reaches Edited through
    // toggled.
    const QSignalBlocker quietNotify(CheckBox_notify);
    CheckBox_notify->setChecked(values.Notifications);
}

TViewSettings TSettingsForm::Values() const
{
    // The braces fill by position: the order must match TViewSettings, and two swapped booleans
    // would still compile.
    return {UpDown1->Position(), m_panelColor, CustomColors, CheckBox_keep->isChecked(),
            CheckBox_notify->isChecked()};
}

// The position is not needed here, as Values() reads it from the control.
void TSettingsForm::UpDown1Changing(int)
{
    emit Edited();
}

void TSettingsForm::BitBtn1Click()
{
    // The 16 slots from the list; the values going in, to tell which the user changed.
    quint32 given[CustomSlots];
    for (int slot = 0; slot < CustomSlots; ++slot) {
        bool ok = false;
        // A missing, unreadable or too large number leaves ok false, and the slot counts as empty.
        const quint32 value = valueOf(CustomColors, slotName(slot)).toUInt(&ok, 16);
        given[slot] = ok ? value : EmptySlot;
        QColorDialog::setCustomColor(slot,
                                     given[slot] > 0xFFFFFF ? QColor(Qt::white) : fromColorRef(given[slot]));
    }
    ColorDialog1->setCurrentColor(m_color);
    // Cancelling leaves the colour and the list as they were and emits nothing. Custom colours
    // changed in the dialog are overwritten from the list at the next opening.
    if (ColorDialog1->exec() != QDialog::Accepted)
        return;
    m_color = ColorDialog1->selectedColor();
    m_panelColor = m_color;
    // All 16 slots back into the list; a slot the user left alone keeps its value.
    for (int slot = 0; slot < CustomSlots; ++slot) {
        const QColor color = QColorDialog::customColor(slot);
        const QColor before = given[slot] > 0xFFFFFF ? QColor(Qt::white) : fromColorRef(given[slot]);
        // An empty slot was shown as white; if it is still white, 0xFFFFFFFF goes back instead of
        // 0xFFFFFF, so it stays empty.
        const quint32 value = color.rgb() == before.rgb() ? given[slot] : toColorRef(color);
        setValue(CustomColors, slotName(slot), hexText(value));
    }
    // Emitted last, since a receiver may call Values() at once and must find both the colour and
    // the list updated.
    emit Edited();
}

// Clears only the optional, so Values() then carries no panel colour; Edited goes out even when
// none was set.
void TSettingsForm::Button1Click()
{
    m_panelColor.reset();
    emit Edited();
}
