// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Shows the add/edit thread dialog filled as a user would see it and saves
// a picture of it, for looking at the layout: shot_adddialog OUT.png [edit]

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "watch/addUnit.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const bool edit = args.size() > 2 && args.at(2) == QLatin1String("edit");

    TAddForm form(nullptr);
    form.edit_url->setText(QStringLiteral("http://boards.example/b/res/123456789"));
    form.cb_dir->addItems({QStringLiteral("/home/user/Pictures/threads/123456789"), QStringLiteral("/tmp")});
    form.cb_dir->setEditText(QStringLiteral("/tmp"));
    if (edit) {
        form.setWindowTitle(QStringLiteral("edit thread"));
        form.Button_add->setText(QStringLiteral("Edit"));
        form.edit_url->setEnabled(false);
        form.cb_dir->setEnabled(false);
        form.Button_dir->setEnabled(false);
        form.rb2->setChecked(true);
        form.UpDown_Time->setValue(45);
    } else {
        form.cb_dirChange();
        form.CB_time->setCurrentIndex(3); // the widest preset caption
    }
    form.show();

    int status = 1;
    QTimer::singleShot(500, &form, [&] {
        status = form.grab().save(args.at(1)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
