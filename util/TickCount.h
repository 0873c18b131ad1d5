#pragma once

#include <QtGlobal>

// The system's millisecond tick count, taken modulo 2^32 (it wraps after
// about 49.7 days). Callable from any thread.
quint32 GetTickCount();

// Replaces the tick source, for tests that need to move time or wrap it;
// nullptr restores the system's counter.
using TickSource = quint32 (*)();
void SetTickSource(TickSource source);
