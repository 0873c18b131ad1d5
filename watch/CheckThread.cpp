#include "watch/CheckThread.h"

#include "watch/TchanThread.h"

void CheckThread(std::shared_ptr<TchanThread> record)
{
    --record->ChecksRunning;
}

quint32 StartCheckWorker(const std::shared_ptr<TchanThread> &)
{
    return 0;
}
