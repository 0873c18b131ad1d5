#include "app/mUnit.h"

#include "watch/ThreadListView.h"

void TmainForm::ThreadsListViewCustomDrawItem(QTreeWidgetItem *, QStyleOptionViewItem &) {}
void TmainForm::ThreadsListViewMouseDown(QMouseEvent *) {}
void TmainForm::Openurlonbrowser1Click() {}
void TmainForm::Opendownloadfolder1Click() {}
void TmainForm::delete1Click() {}
void TmainForm::url1Click() {}
void TmainForm::downloadfolder1Click() {}
void TmainForm::SetThreadRowText(const TchanThread *, int, const QString &) {}
