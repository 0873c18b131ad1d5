#pragma once

#include <memory>

#include <QtGlobal>

class TchanThread;

// One check of a watched thread's page: announce, read, test for the 404 page,
// scan for picture links, queue the new ones oldest first, finish. Runs on a
// worker thread of its own; several may run at once. Lowers
// record->ChecksRunning when it ends.
void CheckThread(std::shared_ptr<TchanThread> record);

// Starts CheckThread for record on a new detached thread and returns its id,
// which the caller stores in CheckThreadId. ChecksRunning is raised before the
// thread starts, so the record counts as held from this moment. Throws TError
// when the system refuses to create the thread (ChecksRunning is lowered again).
quint32 StartCheckWorker(const std::shared_ptr<TchanThread> &record);
