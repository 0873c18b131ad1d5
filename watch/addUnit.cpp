// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/addUnit.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "util/Anchors.h"
#include "util/DesignedForms.h"
#include "util/DriveSpace.h"
#include "util/FolderPicker.h"
#include "util/UpDown.h"
#include "util/myUtils.h"
#include "watch/HomeFolder.h"
#include "watch/Log.h"
#include "watch/ThreadInput.h"

namespace {

// A bevel drawn as a sunken line along its bottom edge.
class TBottomLineBevel final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int bottom = height() - 1;
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, bottom - 1, width() - 1, bottom - 1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, bottom, width() - 1, bottom);
    }
};

constexpr QSize Design(TAddForm::DesignWidth, TAddForm::DesignHeight);

// Where a control lies as designed: its name, its rectangle in the dialog of
// the designed size, and the edges it keeps to as the dialog resizes. A
// rectangle of no size is a top-left corner only: the control (a label) is
// as large as its text.
struct TControlPlace
{
    const char *name;
    QRect rect;
    int anchors;
};

const TControlPlace ControlPlaces[] = {
    {"Button_add", {274, 130, 75, 25}, akRight | akBottom},
    {"Button_Cancel", {193, 130, 75, 25}, akRight | akBottom},
    {"edit_url", {8, 24, 341, 21}, akLeft | akTop | akRight},
    {"Button_dir", {324, 64, 25, 21}, akTop | akRight},
    {"cb_dir", {8, 64, 310, 21}, akLeft | akTop | akRight},
    {"rb1", {113, 94, 16, 17}, akLeft | akTop},
    {"rb2", {207, 94, 16, 17}, akLeft | akTop},
    {"CB_time", {135, 91, 66, 21}, akLeft | akTop},
    // The edit box (224, 91, 45 x 21) and its up-down (269, 91, 16 x 21) as one control.
    {"UpDown_Time", {224, 91, 45 + 16, 21}, akLeft | akTop},
    {"cb_dir_lbl", {8, 48, 0, 0}, akLeft | akTop},
    {"lbl_checktime", {8, 94, 0, 0}, akLeft | akTop},
    {"lbl_spav", {8, 135, 0, 0}, akLeft | akBottom},
    {"spacer", {8, 112, 341, 12}, akLeft | akRight | akBottom},
};

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TAddForm::TAddForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AddForm"));
    setWindowTitle(tr("Add.."));
    // A resizable tool window.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(DesignFont());
    setBackgroundRole(QPalette::Button); // button-face colour
    // Smallest outer size 307 x 197, less a tool window's frame.
    setMinimumSize(307 - 16, 197 - 34);
    resize(Design);

    buildButtons();
    buildUrl();
    buildFolder();
    buildInterval();
    buildLabels();
    placeControls();
    connectHandlers();
    setTabOrders();
    Button_add->setFocus();
}

void TAddForm::buildButtons()
{
    Button_add = new QPushButton(tr("Add"), this);
    Button_add->setObjectName(QStringLiteral("Button_add"));
    Button_add->setDefault(true);

    Button_Cancel = new QPushButton(tr("Cancel"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
}

void TAddForm::buildUrl()
{
    edit_url = new QLineEdit(this);
    edit_url->setObjectName(QStringLiteral("edit_url"));
    edit_url_label = makeLabel(this, "edit_url_label", tr("URL:"));
    edit_url_label->setBuddy(edit_url);
}

void TAddForm::buildFolder()
{
    Button_dir = new QPushButton(QStringLiteral("..."), this);
    Button_dir->setObjectName(QStringLiteral("Button_dir"));

    cb_dir = new QComboBox(this);
    cb_dir->setObjectName(QStringLiteral("cb_dir"));
    cb_dir->setEditable(true);
    // Free text: Enter adds nothing to the list, and typing is not completed
    // from it (a folder differing only in letter case is a folder of its own).
    cb_dir->setInsertPolicy(QComboBox::NoInsert);
    cb_dir->setCompleter(nullptr);
}

// rb1 with "1 min" to start, the custom seconds off.
void TAddForm::buildInterval()
{
    rb1 = new QRadioButton(this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setAccessibleName(tr("Preset interval"));

    rb2 = new QRadioButton(this);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb2->setAccessibleName(tr("Custom interval"));

    CB_time = new QComboBox(this);
    CB_time->setObjectName(QStringLiteral("CB_time"));
    for (const TCheckTimePreset &preset : CheckTimePresets)
        CB_time->addItem(tr(preset.caption));
    CB_time->setCurrentIndex(1);

    auto *upDown = new TUpDownSpin(this);
    UpDown_Time = upDown;
    UpDown_Time->setObjectName(QStringLiteral("UpDown_Time"));
    UpDown_Time->setAccessibleName(tr("Custom interval in seconds"));
    UpDown_Time->setRange(MinCheckIntervalSeconds, MaxCheckIntervalSeconds);
    UpDown_Time->setSingleStep(1);
    UpDown_Time->setValue(MinCheckIntervalSeconds);
    UpDown_Time->setEnabled(false);
    Edit_time = upDown->lineEdit();
    rb1->setChecked(true);
}

void TAddForm::buildLabels()
{
    cb_dir_lbl = makeLabel(this, "cb_dir_lbl", tr("Directory:"));
    cb_dir_lbl->setBuddy(cb_dir);
    lbl_checktime = makeLabel(this, "lbl_checktime", tr("Check thread every:"));
    lbl_spav = makeLabel(this, "lbl_spav", tr("Space available:"));

    spacer = new TBottomLineBevel(this);
    spacer->setObjectName(QStringLiteral("spacer"));
}

void TAddForm::placeControls()
{
    for (const TControlPlace &place : ControlPlaces) {
        auto *control = findChild<QWidget *>(QLatin1String(place.name));
        Q_ASSERT(control);
        const QRect rect =
            place.rect.isEmpty() ? QRect(place.rect.topLeft(), control->sizeHint()) : place.rect;
        SetAnchors(control, rect, Design, place.anchors);
    }
    // The address box's own label sits above it (its top at 24), 3 pixels apart.
    const QSize urlLabel = edit_url_label->sizeHint();
    SetAnchors(edit_url_label, QRect(QPoint(8, 24 - 3 - urlLabel.height()), urlLabel), Design,
               akLeft | akTop);
}

void TAddForm::connectHandlers()
{
    connect(Button_add, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button_dir, &QPushButton::clicked, this, &TAddForm::Button_dirClick);
    // Only the user's edits and picks count as changes; text set by the
    // program (picker, edit command) leaves the free-space label alone.
    connect(cb_dir->lineEdit(), &QLineEdit::textEdited, this, &TAddForm::cb_dirChange);
    connect(cb_dir, &QComboBox::activated, this, &TAddForm::cb_dirChange);
    // The radio buttons' handlers keep the interval controls' enabled state.
    connect(rb1, &QRadioButton::toggled, this, &TAddForm::rb1Click);
    connect(rb2, &QRadioButton::toggled, this, &TAddForm::rb2Click);
}

void TAddForm::setTabOrders()
{
    setTabOrder(Button_add, Button_Cancel);
    setTabOrder(Button_Cancel, edit_url);
    setTabOrder(edit_url, Button_dir);
    setTabOrder(Button_dir, cb_dir);
    setTabOrder(cb_dir, rb1);
    setTabOrder(rb1, rb2);
    setTabOrder(rb2, CB_time);
    setTabOrder(CB_time, UpDown_Time);
}

void TAddForm::rb1Click()
{
    if (!rb1->isChecked())
        return;
    CB_time->setEnabled(true);
    UpDown_Time->setEnabled(false); // the edit box and its up-down
}

void TAddForm::rb2Click()
{
    if (!rb2->isChecked())
        return;
    CB_time->setEnabled(false);
    UpDown_Time->setEnabled(true);
}

void TAddForm::Button_dirClick()
{
    const QString folder =
        BrowseForFolder(this, QString(), BrowseOnlyFileSystemFolders | BrowseNewDialogStyle,
                        ExpandHome(cb_dir->currentText(), HomeFolder()));
    if (!folder.isEmpty())
        cb_dir->setEditText(folder);
}

void TAddForm::cb_dirChange()
{
    const QString folder = ExpandHome(cb_dir->currentText(), HomeFolder());
    const QString spaceCaption = tr("Space available: ");
    if (folder.isEmpty()) {
        setSpaceText(spaceCaption);
        return;
    }
    // A relative folder names no volume, as a path without a drive does not.
    QString text = spaceCaption;
    try {
        if (!QDir::isRelativePath(folder))
            text = spaceCaption + FormatSize(DriveSpace(folder, 1));
    } catch (...) {
        TraceCaught(lcWatch(), "free space not shown for", folder);
        text = spaceCaption;
    }
    setSpaceText(text);
}

void TAddForm::setSpaceText(const QString &text)
{
    lbl_spav->setText(text);
    SetAnchoredGeometry(lbl_spav, QRect(lbl_spav->pos(), lbl_spav->sizeHint()));
}

void TAddForm::keyPressEvent(QKeyEvent *event)
{
    // No button is bound to Esc, so it closes nothing.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
